#include "TableReader.h"

#include "store/Cp1251.h"

#include <QStringDecoder>

namespace exchange
{

namespace
{

struct Decoded {
    QString text;
    QString encoding;
};

Decoded decode(const QByteArray &bytes)
{
    const auto startsWith = [&](QByteArrayView mark) { return bytes.startsWith(mark); };
    const auto with = [&](QStringConverter::Encoding encoding, qsizetype skip, const char *name) {
        QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
        return Decoded{decoder.decode(QByteArrayView(bytes).sliced(skip)), QString::fromUtf8(name)};
    };
    if (startsWith("\xEF\xBB\xBF"))
        return with(QStringConverter::Utf8, 3, "UTF-8 с меткой порядка байтов");
    if (startsWith("\xFF\xFE"))
        return with(QStringConverter::Utf16LE, 2, "UTF-16LE");
    if (startsWith("\xFE\xFF"))
        return with(QStringConverter::Utf16BE, 2, "UTF-16BE");
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return {std::move(text), QStringLiteral("UTF-8")};
    return {cp1251::toUnicode(bytes), QStringLiteral("Windows-1251")};
}

// The delimiter that the first row uses most, outside quotes.
QChar guessDelimiter(const QString &text)
{
    qsizetype commas = 0, semicolons = 0, tabs = 0;
    bool quoted = false;
    for (const QChar c : text) {
        if (c == u'"')
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == u'\n' || c == u'\r')
            break;
        else if (c == u',')
            ++commas;
        else if (c == u';')
            ++semicolons;
        else if (c == u'\t')
            ++tabs;
    }
    if (tabs > commas && tabs >= semicolons)
        return u'\t';
    if (semicolons > commas)
        return u';';
    return u',';
}

using Reason = failure::ImportRefused::Reason;

[[noreturn]] void refuse(const QString &path, qsizetype line, Reason reason, QString text = {})
{
    failure::ImportRefused facts;
    facts.path = path;
    facts.line = line;
    facts.reason = reason;
    facts.text = std::move(text);
    throw StoreError(std::move(facts));
}

} // namespace

QString delimiterName(QChar delimiter)
{
    if (delimiter == u'\t')
        return QStringLiteral("табуляция");
    if (delimiter == u';')
        return QStringLiteral("точка с запятой");
    return QStringLiteral("запятая");
}

Table readTable(const QByteArray &bytes, const QString &path, bool tabs,
                const ImportProgress &progress)
{
    Decoded decoded = decode(bytes);
    Table table;
    table.encoding = std::move(decoded.encoding);
    const QString &text = decoded.text;
    table.delimiter = tabs ? QChar(u'\t') : guessDelimiter(text);
    const char16_t delimiter = table.delimiter.unicode();

    const char16_t *const begin = reinterpret_cast<const char16_t *>(text.constData());
    const char16_t *const end = begin + text.size();
    const char16_t *p = begin;
    qsizetype line = 1;
    const char16_t *nextReport = begin;
    constexpr qsizetype kReportEvery = 1 << 16;

    while (p < end) {
        if (progress && p >= nextReport) {
            if (!progress(int((p - begin) * 1000 / (end - begin))))
                throw ImportCancelled();
            nextReport = p + kReportEvery;
        }
        TableRow row;
        row.line = line;
        bool rowEnded = false;
        while (!rowEnded) {
            QString cell;
            if (p < end && *p == u'"') {
                const qsizetype opened = line;
                ++p;
                const char16_t *run = p;
                for (;;) {
                    if (p == end)
                        refuse(path, opened, Reason::UnclosedQuote);
                    if (*p == u'"') {
                        cell.append(QStringView(run, p));
                        if (p + 1 < end && p[1] == u'"') {
                            cell.append(u'"');
                            p += 2;
                            run = p;
                            continue;
                        }
                        ++p;
                        break;
                    }
                    // A line break inside the quotes belongs to the cell, but
                    // the lines still count for the messages.
                    if (*p == u'\n' || (*p == u'\r' && (p + 1 == end || p[1] != u'\n')))
                        ++line;
                    ++p;
                }
                if (p < end && *p != delimiter && *p != u'\r' && *p != u'\n')
                    refuse(path, line, Reason::TextAfterQuote, QString(QChar(*p)));
            } else {
                const char16_t *run = p;
                while (p < end && *p != delimiter && *p != u'\r' && *p != u'\n')
                    ++p;
                cell = QStringView(run, p).toString();
            }
            row.cells.append(std::move(cell));
            if (p < end && *p == delimiter) {
                ++p;
                continue;
            }
            rowEnded = true;
            if (p < end) {
                // CR LF, LF or a lone CR ends the row.
                if (*p == u'\r' && p + 1 < end && p[1] == u'\n')
                    ++p;
                ++p;
                ++line;
            }
        }
        // An empty line is no row, not a row of one empty cell.
        if (row.cells.size() == 1 && row.cells.constFirst().isEmpty())
            continue;
        table.rows.push_back(std::move(row));
    }
    if (progress && !progress(1000))
        throw ImportCancelled();
    return table;
}

} // namespace exchange
