// DictSnapshot: the roles of the lines, found on two threads for a big
// dictionary once the name index is built.
#include "DictSnapshot.h"

#include "Cp1251.h"
#include "Dictionary.h"
#include "Parallel.h"

namespace
{

// How often a long pass looks whether it was cancelled.
constexpr std::size_t kCancelStride = 1 << 14;

} // namespace

DictSnapshot::DictSnapshot(LineList lines) : lines_(std::move(lines)) {}

void DictSnapshot::prepare(const std::atomic<bool> *cancel) const
{
    if (prepared_.load(std::memory_order_acquire))
        return;
    const std::lock_guard lock(mutex_);
    if (prepared_.load(std::memory_order_relaxed))
        return;
    // The one change a snapshot ever sees, made once under the lock before
    // anyone reads it.
    const_cast<DictSnapshot *>(this)->build(cancel);
    prepared_.store(true, std::memory_order_release);
}

void DictSnapshot::build(const std::atomic<bool> *cancel)
{
    lines_.ensureIndexed();
    const auto n = std::size_t(lines_.count());
    flags_.resize(n);
    field_.resize(n);
    first_.resize(n);
    owner_.resize(n);
    if (parallel::worthAThread(n)) {
        parallel::both([&] { classify(n / 2, n, cancel); }, [&] { classify(0, n / 2, cancel); });
    } else {
        classify(0, n, cancel);
    }
    // An explanation is shown by every expression whose name finds its line;
    // the first of them owns it.
    for (std::size_t i = 0; i < n; ++i) {
        if (!(flags_[i] & ExpressionEntry))
            continue;
        const std::uint32_t f = first_[i];
        if (field_[f] == Field::None && lines_.valueAt(f) != dict::kWordValue) {
            field_[f] = Field::Explanation;
            owner_[f] = std::uint32_t(i);
        }
    }
}

void DictSnapshot::classify(std::size_t from, std::size_t to, const std::atomic<bool> *cancel)
{
    struct Suffix {
        QByteArrayView text;
        Field field;
    };
    static constexpr Suffix kSuffixes[] = {{dict::kDesc, Field::Meaning},
                                           {dict::kSin, Field::Synonyms},
                                           {dict::kAnt, Field::Antonyms}};
    const bool emptyIsWord = lines_.valueOf(QByteArrayView("")) == dict::kWordValue;
    for (std::size_t i = from; i < to; ++i) {
        if (cancel && (i - from) % kCancelStride == 0 && cancel->load(std::memory_order_relaxed))
            throw Cancelled{};
        field_[i] = Field::None;
        owner_[i] = kNone;
        if (!lines_.hasName(qsizetype(i))) {
            // Its name is the empty one, a word when the empty word is.
            flags_[i] = NoEquals | (emptyIsWord ? WordEntry : 0);
            first_[i] = kNone;
            continue;
        }
        const QByteArrayView name = lines_.nameAt(qsizetype(i));
        const auto f = std::uint32_t(lines_.indexOfName(name));
        first_[i] = f;
        std::uint8_t flags = f == i ? FirstOfName : 0;
        const bool wordValue = lines_.valueAt(qsizetype(i)) == dict::kWordValue;
        // Listed as a word when the first line of its name is a word line,
        // whatever its own value.
        if (f == i ? wordValue : lines_.valueAt(f) == dict::kWordValue)
            flags |= WordEntry;
        if (name.endsWith(dict::kVir))
            flags |= ExpressionEntry;
        flags_[i] = flags;
        if (f != i || wordValue)
            continue;
        // A list line: the meaning, synonyms or antonyms of a word, found as
        // every lookup finds names, the suffix too without regard to case.
        for (const Suffix &suffix : kSuffixes) {
            const qsizetype k = suffix.text.size();
            if (name.size() < k || !cp1251::equalsFolded(name.last(k), suffix.text))
                continue;
            const qsizetype w = lines_.indexOfName(name.chopped(k));
            if (w >= 0 && lines_.valueAt(w) == dict::kWordValue) {
                field_[i] = suffix.field;
                owner_[i] = std::uint32_t(w);
            }
            break;
        }
    }
}

qsizetype DictSnapshot::expressionRow(qsizetype i) const noexcept
{
    qsizetype row = 0;
    for (qsizetype k = 0; k < i; ++k) {
        if (flags_[std::size_t(k)] & ExpressionEntry)
            ++row;
    }
    return row;
}
