// DictSnapshot: the first-of-name marks read off the name index's table, the
// roles of lines worked out a block at a time with their lookups made
// together, and the roles of every line on two threads for a big dictionary.
#include "DictSnapshot.h"

#include "Codec.h"
#include "Cp1251.h"
#include "Dictionary.h"
#include "Parallel.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace
{

// Lines whose roles are worked out together, and how often a long pass looks
// whether it was cancelled.
constexpr std::size_t kBlock = 1024;
constexpr std::size_t kCancelStride = 1 << 14;

struct Suffix {
    QByteArrayView text;
    DictSnapshot::Field field;
};
constexpr Suffix kSuffixes[] = {{dict::kDesc, DictSnapshot::Field::Meaning},
                                {dict::kSin, DictSnapshot::Field::Synonyms},
                                {dict::kAnt, DictSnapshot::Field::Antonyms}};

// Whether \a name ends with \a suffix without regard to case, the fold table
// at hand: this runs for every line a search finds.
bool endsWithFolded(QByteArrayView name, QByteArrayView suffix,
                    const std::array<unsigned char, 256> &f) noexcept
{
    const qsizetype n = suffix.size();
    if (name.size() < n)
        return false;
    const char *tail = name.data() + name.size() - n;
    for (qsizetype k = 0; k < n; ++k) {
        if (f[static_cast<unsigned char>(tail[k])] != f[static_cast<unsigned char>(suffix[k])])
            return false;
    }
    return true;
}

// The suffix of a list line that \a name ends with, told apart by its last
// letter first; null for none.
const Suffix *suffixOf(QByteArrayView name, const std::array<unsigned char, 256> &f) noexcept
{
    if (name.isEmpty())
        return nullptr;
    const unsigned char last = f[static_cast<unsigned char>(name.back())];
    for (const Suffix &s : kSuffixes) {
        if (last == f[static_cast<unsigned char>(s.text.back())] && endsWithFolded(name, s.text, f))
            return &s;
    }
    return nullptr;
}

// name.endsWith(suffix), without a call for a suffix of three bytes.
bool endsWithExactly(QByteArrayView name, QByteArrayView suffix) noexcept
{
    const qsizetype n = suffix.size();
    return name.size() >= n &&
           std::memcmp(name.data() + name.size() - n, suffix.data(), std::size_t(n)) == 0;
}

bool isWordValue(QByteArrayView value) noexcept
{
    static_assert(dict::kWordValue.size() == 1);
    return value.size() == 1 && value[0] == dict::kWordValue[0];
}

} // namespace

bool DictSnapshot::valueIsWord(std::uint32_t line, qsizetype nameLength) const noexcept
{
    // The value follows the name's "=": the word value when a line end, or
    // the end of the bytes, follows its one byte.
    const std::uint32_t s = lines_.startOf(line);
    const QByteArray &bytes = s < fileSize_ ? lines_.fileBytes() : lines_.changedBytes();
    const qsizetype at = (s < fileSize_ ? qsizetype(s) : qsizetype(s - fileSize_)) + nameLength + 1;
    if (at >= bytes.size() || bytes[at] != dict::kWordValue[0])
        return false;
    return at + 1 == bytes.size() || bytes[at + 1] == '\r' || bytes[at + 1] == '\n';
}

DictSnapshot::DictSnapshot(LineList lines)
    : lines_(std::move(lines)), fileSize_(std::uint32_t(lines_.fileBytes().size()))
{
}

void DictSnapshot::prepare(const std::atomic<bool> *cancel) const
{
    if (prepared_.load(std::memory_order_acquire))
        return;
    const std::lock_guard lock(mutex_);
    if (prepared_.load(std::memory_order_relaxed))
        return;
    if (cancel && cancel->load(std::memory_order_relaxed))
        throw Cancelled{};
    // The changes a snapshot ever sees, made once under the lock before
    // anyone reads them.
    const_cast<DictSnapshot *>(this)->buildMarks();
    prepared_.store(true, std::memory_order_release);
}

void DictSnapshot::prepareRoles(const std::atomic<bool> *cancel) const
{
    prepare(cancel);
    if (rolesPrepared_.load(std::memory_order_acquire))
        return;
    const std::lock_guard lock(mutex_);
    if (rolesPrepared_.load(std::memory_order_relaxed))
        return;
    const_cast<DictSnapshot *>(this)->buildRoles(cancel);
    rolesPrepared_.store(true, std::memory_order_release);
}

void DictSnapshot::buildMarks()
{
    // The lines normally bring their index from the main window; a name
    // index holds each name's first line and no other, so the marks cost
    // one walk over its table.
    lines_.ensureIndexed();
    firstBits_.assign((std::size_t(lines_.count()) + 63) / 64, 0);
    lines_.markFirstOfNames(firstBits_.data());
    emptyIsWord_ = lines_.valueOf(QByteArrayView("")) == dict::kWordValue;
}

void DictSnapshot::rolesOf(const std::uint32_t *which, std::size_t count, Role *out,
                           const std::uint8_t *withField) const
{
    rolesWith(which, count, out, withField,
              [this](std::size_t, std::uint32_t i, QByteArrayView &name, QByteArrayView &value) {
                  return lines_.split(i, name, value);
              });
}

void DictSnapshot::rolesOf(const std::uint32_t *which, const QByteArrayView *names,
                           const QByteArrayView *values, std::size_t count, Role *out,
                           const std::uint8_t *withField) const
{
    rolesWith(
        which, count, out, withField,
        [names, values](std::size_t k, std::uint32_t, QByteArrayView &name, QByteArrayView &value) {
            name = names[k];
            value = values[k];
            return true;
        });
}

template <class Split>
void DictSnapshot::rolesWith(const std::uint32_t *which, std::size_t count, Role *out,
                             const std::uint8_t *withField, Split split) const
{
    // Each line needs at most one lookup: of its own name when a line above
    // bears it, else of the word a list line's name names.
    QByteArrayView asked[kBlock];
    std::uint32_t askedBy[kBlock];
    Field askedFor[kBlock]; // None: the line's own name
    qsizetype found[kBlock];
    const auto &f = cp1251::foldTable();
    for (std::size_t from = 0; from < count; from += kBlock) {
        const std::size_t n = std::min(kBlock, count - from);
        std::size_t asks = 0;
        for (std::size_t k = 0; k < n; ++k) {
            const std::uint32_t i = which[from + k];
            Role &role = out[from + k];
            role = Role{};
            QByteArrayView name;
            QByteArrayView value;
            if (!split(from + k, i, name, value)) {
                // Its name is the empty one, a word when the empty word is.
                role.flags = NoEquals | (emptyIsWord_ ? WordEntry : 0);
                continue;
            }
            if (endsWithExactly(name, dict::kVir))
                role.flags |= ExpressionEntry;
            if (!isFirstOfName(i)) {
                asked[asks] = name;
                askedBy[asks] = std::uint32_t(k);
                askedFor[asks++] = Field::None;
                continue;
            }
            role.first = i;
            role.flags |= FirstOfName;
            if (isWordValue(value)) {
                role.flags |= WordEntry;
                continue;
            }
            if (withField && !withField[from + k])
                continue;
            // A list line: the meaning, synonyms or antonyms of a word, found
            // as every lookup finds names, the suffix too without regard to
            // case.
            if (const Suffix *suffix = suffixOf(name, f)) {
                const QByteArrayView word = name.chopped(suffix->text.size());
                const qsizetype near = nearbyFirstOf(i, word);
                if (near >= 0) {
                    if (valueIsWord(std::uint32_t(near), word.size())) {
                        role.field = suffix->field;
                        role.owner = std::uint32_t(near);
                    }
                    continue;
                }
                asked[asks] = word;
                askedBy[asks] = std::uint32_t(k);
                askedFor[asks++] = suffix->field;
                continue;
            }
            // An explanation is shown by every expression whose name finds
            // its line; the first of them owns it. Such names end in the
            // suffix in some case; the line is its own owner when in this one.
            if (endsWithFolded(name, dict::kVir, f)) {
                const std::uint32_t owner =
                    (role.flags & ExpressionEntry) ? i : laterExpressionOf(i);
                if (owner != kNone) {
                    role.field = Field::Explanation;
                    role.owner = owner;
                }
            }
        }
        lines_.indexesOfNames(asked, asks, found);
        for (std::size_t a = 0; a < asks; ++a) {
            Role &role = out[from + askedBy[a]];
            const qsizetype line = found[a];
            if (askedFor[a] == Field::None) {
                // Listed as a word when the first line of its name is a word
                // line, whatever its own value.
                role.first = std::uint32_t(line);
                if (valueIsWord(std::uint32_t(line), asked[a].size()))
                    role.flags |= WordEntry;
            } else if (line >= 0 && valueIsWord(std::uint32_t(line), asked[a].size())) {
                role.field = askedFor[a];
                role.owner = std::uint32_t(line);
            }
        }
    }
}

qsizetype DictSnapshot::nearbyFirstOf(std::uint32_t line, QByteArrayView name) const noexcept
{
    // A word's lists usually follow its line: the lines just above are
    // looked at before the index, whose lookup waits on memory far away. A
    // line there that bears the name and is the first to is the line a
    // lookup of the name finds.
    constexpr std::uint32_t kNear = 3;
    const QByteArray &file = lines_.fileBytes();
    const QByteArray &changed = lines_.changedBytes();
    const std::uint32_t fileSize = fileSize_;
    for (std::uint32_t w = line; w > 0 && line - w < kNear;) {
        --w;
        if (!isFirstOfName(w))
            continue;
        // Its name is \a name when an "=" follows that many bytes that
        // equal it: a name holds no "=" and no line break, nor any byte
        // that folds to one. Most lines are told apart by that "=" alone.
        const std::uint32_t s = lines_.startOf(w);
        const QByteArray &bytes = s < fileSize ? file : changed;
        const qsizetype at = s < fileSize ? qsizetype(s) : qsizetype(s - fileSize);
        if (at + name.size() < bytes.size() && bytes[at + name.size()] == '=' &&
            codec::equalsFolded(lines_.encoding(),
                                QByteArrayView(bytes.constData() + at, name.size()), name))
            return w;
    }
    return -1;
}

std::uint32_t DictSnapshot::laterExpressionOf(std::uint32_t first) const
{
    std::call_once(laterExpressionsOnce_, [this] {
        std::vector<std::uint32_t> expressions;
        std::vector<QByteArrayView> names;
        const auto n = std::size_t(lines_.count());
        for (std::size_t i = 0; i < n; ++i) {
            if (isFirstOfName(qsizetype(i))) {
                // Most lines are: skip a word of marks at once.
                if ((i & 63) == 0 && i + 64 <= n && ~firstBits_[i / 64] == 0)
                    i += 63;
                continue;
            }
            const QByteArrayView name = lines_.nameAt(qsizetype(i));
            if (lines_.hasName(qsizetype(i)) && name.endsWith(dict::kVir)) {
                expressions.push_back(std::uint32_t(i));
                names.push_back(name);
            }
        }
        std::vector<qsizetype> firsts(names.size());
        lines_.indexesOfNames(names.data(), names.size(), firsts.data());
        for (std::size_t k = 0; k < names.size(); ++k)
            laterExpressions_.emplace_back(std::uint32_t(firsts[k]), expressions[k]);
        // By first line, then line: the first of each is its owner.
        std::sort(laterExpressions_.begin(), laterExpressions_.end());
    });
    const auto it = std::lower_bound(laterExpressions_.begin(), laterExpressions_.end(),
                                     std::pair<std::uint32_t, std::uint32_t>(first, 0));
    return it != laterExpressions_.end() && it->first == first ? it->second : kNone;
}

void DictSnapshot::buildRoles(const std::atomic<bool> *cancel)
{
    const auto n = std::size_t(lines_.count());
    flags_.resize(n);
    field_.resize(n);
    first_.resize(n);
    owner_.resize(n);
    if (parallel::worthAThread(n)) {
        parallel::both([&] { rolesInRange(n / 2, n, cancel); },
                       [&] { rolesInRange(0, n / 2, cancel); });
    } else {
        rolesInRange(0, n, cancel);
    }
}

void DictSnapshot::rolesInRange(std::size_t from, std::size_t to, const std::atomic<bool> *cancel)
{
    std::uint32_t which[kBlock];
    Role roles[kBlock];
    for (std::size_t i = from; i < to; i += kBlock) {
        if (cancel && (i - from) % kCancelStride == 0 && cancel->load(std::memory_order_relaxed))
            throw Cancelled{};
        const std::size_t n = std::min(kBlock, to - i);
        for (std::size_t k = 0; k < n; ++k)
            which[k] = std::uint32_t(i + k);
        rolesOf(which, n, roles);
        for (std::size_t k = 0; k < n; ++k) {
            flags_[i + k] = roles[k].flags;
            field_[i + k] = roles[k].field;
            first_[i + k] = roles[k].first;
            owner_[i + k] = roles[k].owner;
        }
    }
}

qsizetype DictSnapshot::expressionRow(qsizetype i) const noexcept
{
    qsizetype row = 0;
    if (rolesPrepared_.load(std::memory_order_acquire)) {
        for (qsizetype k = 0; k < i; ++k) {
            if (flags_[std::size_t(k)] & ExpressionEntry)
                ++row;
        }
        return row;
    }
    for (qsizetype k = 0; k < i; ++k) {
        if (lines_.hasName(k) && lines_.nameAt(k).endsWith(dict::kVir))
            ++row;
    }
    return row;
}
