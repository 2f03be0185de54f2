// LineText: reading a line, its name and its value where the bytes hold
// them, without measuring a line whose end is known.
#include "LineText.h"

#include "Cpu.h"
#include "LineSplitter.h"

const char *LineText::knownEnd(qsizetype i, Span s) const noexcept
{
    // Until a change opens a gap, a line of the file ends where the next
    // line of the file begins, less the CR LF that every line ends in when
    // crlfOnly_ holds.
    if (!crlfOnly_ || !gaps_.empty() || i + 1 >= qsizetype((*spans_).size()))
        return nullptr;
    const auto base = std::uint32_t(file_.size());
    const Span next = spans_[std::size_t(i) + 1];
    if (s >= base || next >= base)
        return nullptr;
    return file_.constData() + next - 2;
}

QByteArrayView LineText::line(qsizetype i) const noexcept
{
    const Span s = spans_[std::size_t(i)];
    if (const char *end = knownEnd(i, s))
        return QByteArrayView(data(s), end - data(s));
    return QByteArrayView(data(s), lengthOf(s));
}

bool LineText::split(qsizetype i, QByteArrayView &name, QByteArrayView &value) const noexcept
{
    const Span s = spans_[std::size_t(i)];
    const char *p = data(s);
    const char *limit = limitOf(s);
    const char *q = linesplit::firstStop<true>(p, limit);
    if (q == limit || *q != '=') {
        name = value = QByteArrayView();
        return false;
    }
    name = QByteArrayView(p, q - p);
    // The value is most of a line's bytes: not read when its end is known.
    const char *end = knownEnd(i, s);
    value = QByteArrayView(q + 1, (end ? end : linesplit::lineEnd(q + 1, limit)) - (q + 1));
    return true;
}

bool LineText::hasName(qsizetype i) const noexcept
{
    QByteArrayView name;
    QByteArrayView value;
    return split(i, name, value);
}

QByteArrayView LineText::nameAt(qsizetype i) const noexcept
{
    const Span s = spans_[std::size_t(i)];
    const char *p = data(s);
    const char *limit = limitOf(s);
    const char *q = linesplit::firstStop<true>(p, limit);
    return q < limit && *q == '=' ? QByteArrayView(p, q - p) : QByteArrayView();
}

QByteArrayView LineText::valueAt(qsizetype i) const noexcept
{
    QByteArrayView name;
    QByteArrayView value;
    split(i, name, value);
    return value;
}

void LineText::prefetchSpan(qsizetype i) const noexcept
{
    (*spans_).prefetch(std::size_t(i));
}

void LineText::prefetchLine(qsizetype i) const noexcept
{
    cpu::prefetch(data(spans_[std::size_t(i)]));
}
