// DictCheck: one pass over the lines (two halves on two threads for a big
// dictionary) for the findings about lines and items, then the one-sided
// pairs from the pairs that pass gathered, and the empty entries.
#include "DictCheck.h"

#include "Cp1251.h"
#include "Dictionary.h"
#include "Parallel.h"
#include "StoreError.h"

#include <QHash>

#include <algorithm>
#include <cstring>
#include <tuple>

namespace dictcheck
{

namespace
{

using Field = DictSnapshot::Field;
using Flag = DictSnapshot::Flag;
constexpr std::uint32_t kNone = DictSnapshot::kNone;
constexpr std::size_t kStride = 1 << 14;

struct Item {
    std::uint32_t at;
    std::uint32_t length;
};

// The items of the value of line \a line, as dict::decodeList splits them,
// with where each starts in the line.
void itemsOf(const LineList &lines, qsizetype line, std::vector<Item> &out)
{
    out.clear();
    const QByteArrayView value = lines.valueAt(line);
    const auto base = std::uint32_t(lines.line(line).size() - value.size());
    qsizetype pos = 0;
    const qsizetype n = value.size();
    while (n - pos > 1) {
        const void *semi = std::memchr(value.data() + pos, ';', std::size_t(n - pos));
        if (!semi) {
            out.push_back(Item{base + std::uint32_t(pos), std::uint32_t(n - pos)});
            break;
        }
        const qsizetype at = static_cast<const char *>(semi) - value.data();
        out.push_back(Item{base + std::uint32_t(pos), std::uint32_t(at - pos)});
        pos = at + 1;
    }
}

List listOf(Field field)
{
    return field == Field::Synonyms   ? List::Synonyms
           : field == Field::Antonyms ? List::Antonyms
                                      : List::None;
}

// A word names another by an item: B is the word line a lookup of the item finds.
struct Pair {
    std::uint32_t a;
    std::uint32_t b;
    List list;
    Finding finding;
};

struct Half {
    Report report;
    std::vector<Pair> pairs;
    std::vector<std::uint32_t> filled; // words with a non-empty list
};

bool isOrphanName(QByteArrayView name)
{
    for (QByteArrayView suffix : {dict::kDesc, dict::kSin, dict::kAnt}) {
        if (name.size() >= suffix.size() && cp1251::equalsFolded(name.last(suffix.size()), suffix))
            return true;
    }
    return false;
}

void checkLines(const DictSnapshot &snap, std::size_t from, std::size_t to, Half &half,
                Progress *progress, bool reports)
{
    const LineList &lines = snap.lines();
    auto &found = half.report.found;
    auto add = [&](Kind kind, const Finding &f) { found[std::size_t(kind)].push_back(f); };
    std::vector<Item> items;
    std::vector<Item> others;
    for (std::size_t i = from; i < to; ++i) {
        if ((i - from) % kStride == 0 && progress) {
            if (progress->cancel.load(std::memory_order_relaxed))
                throw DictSnapshot::Cancelled{};
            if (reports)
                progress->permille.store(
                    500 + int(500 * (i - from) / std::max<std::size_t>(1, to - from)),
                    std::memory_order_relaxed);
        }
        const auto line = std::uint32_t(i);
        const std::uint8_t flags = snap.flags(qsizetype(i));
        Finding here;
        here.line = line;
        if (flags & Flag::NoEquals) {
            add(Kind::NoEquals, here);
            continue;
        }
        const QByteArrayView name = lines.nameAt(qsizetype(i));
        if (name.isEmpty()) {
            add(Kind::EmptyName, here);
            continue;
        }
        if (!(flags & Flag::FirstOfName)) {
            here.other = snap.first(qsizetype(i));
            if (flags & Flag::WordEntry)
                here.entry = snap.first(qsizetype(i));
            else if (flags & Flag::ExpressionEntry)
                here.entry = line;
            add(Kind::DuplicateName, here);
            continue;
        }
        const Field field = snap.field(qsizetype(i));
        if (field == Field::None) {
            if (lines.valueAt(qsizetype(i)) != dict::kWordValue && isOrphanName(name))
                add(Kind::OrphanList, here);
            continue;
        }
        if (field == Field::Explanation)
            continue;
        const std::uint32_t w = snap.owner(qsizetype(i));
        itemsOf(lines, qsizetype(i), items);
        if (!items.empty())
            half.filled.push_back(w);
        const List list = listOf(field);
        if (list == List::None)
            continue;
        const QByteArrayView text = lines.line(qsizetype(i));
        bool self = false;
        for (const Item &item : items) {
            const QByteArrayView itemText = text.sliced(item.at, item.length);
            Finding f;
            f.entry = w;
            f.line = line;
            f.itemAt = item.at;
            f.itemLength = item.length;
            f.list = list;
            const qsizetype b = lines.indexOfName(itemText);
            if (b < 0 || lines.valueAt(b) != dict::kWordValue) {
                add(Kind::MissingWord, f);
            } else if (std::uint32_t(b) == w) {
                if (!self)
                    add(Kind::ListsItself, f);
                self = true;
            } else {
                half.pairs.push_back(Pair{w, std::uint32_t(b), list, f});
            }
        }
        if (list != List::Synonyms || items.empty())
            continue;
        // An item both a synonym and an antonym: the antonyms are the line
        // a lookup of the word's antonym name finds, when it is theirs.
        const qsizetype ant = lines.indexOfName(dict::concat(lines.nameAt(w), dict::kAnt));
        if (ant < 0 || snap.field(ant) != Field::Antonyms || snap.owner(ant) != w)
            continue;
        itemsOf(lines, ant, others);
        const QByteArrayView antText = lines.line(ant);
        for (std::size_t k = 0; k < items.size(); ++k) {
            const QByteArrayView a = text.sliced(items[k].at, items[k].length);
            bool seen = false;
            for (std::size_t e = 0; e < k && !seen; ++e)
                seen = cp1251::equalsFolded(a, text.sliced(items[e].at, items[e].length));
            if (seen)
                continue;
            for (const Item &o : others) {
                if (cp1251::equalsFolded(a, antText.sliced(o.at, o.length))) {
                    Finding f;
                    f.entry = w;
                    f.line = line;
                    f.itemAt = items[k].at;
                    f.itemLength = items[k].length;
                    f.list = List::Synonyms;
                    add(Kind::SynonymAndAntonym, f);
                    break;
                }
            }
        }
    }
}

} // namespace

Report check(const DictSnapshot &snapshot, Progress *progress)
{
    snapshot.prepare(progress ? &progress->cancel : nullptr);
    if (progress)
        progress->permille.store(500, std::memory_order_relaxed);
    const LineList &lines = snapshot.lines();
    const auto n = std::size_t(lines.count());

    Half first;
    if (parallel::worthAThread(n)) {
        parallel::OnOwnCacheLine<Half> second;
        parallel::both([&] { checkLines(snapshot, n / 2, n, second.value, progress, false); },
                       [&] { checkLines(snapshot, 0, n / 2, first, progress, true); });
        for (int k = 0; k < kKinds; ++k) {
            auto &to = first.report.found[std::size_t(k)];
            auto &from = second.value.report.found[std::size_t(k)];
            to.insert(to.end(), from.begin(), from.end());
        }
        first.pairs.insert(first.pairs.end(), second.value.pairs.begin(), second.value.pairs.end());
        first.filled.insert(first.filled.end(), second.value.filled.begin(),
                            second.value.filled.end());
    } else {
        checkLines(snapshot, 0, n, first, progress, true);
    }
    Report &report = first.report;

    // One-sided pairs: A lists B but B does not list A, in the same list.
    using Key = std::tuple<std::uint32_t, std::uint32_t, List>;
    std::vector<Key> keys;
    keys.reserve(first.pairs.size());
    for (const Pair &p : first.pairs)
        keys.emplace_back(p.a, p.b, p.list);
    std::sort(keys.begin(), keys.end());
    std::vector<Key> reported;
    auto &oneSided = report.found[std::size_t(Kind::OneSided)];
    for (const Pair &p : first.pairs) {
        if (std::binary_search(keys.begin(), keys.end(), Key{p.b, p.a, p.list}))
            continue;
        // A pair named twice (in two spellings) is one finding.
        const Key key{p.a, p.b, p.list};
        if (std::find(reported.begin(), reported.end(), key) != reported.end())
            continue;
        reported.push_back(key);
        Finding f = p.finding;
        f.other = p.b;
        oneSided.push_back(f);
    }

    // Empty entries: words whose lists are all empty, expressions whose
    // explanation is.
    std::vector<bool> filled(n, false);
    for (std::uint32_t w : first.filled)
        filled[w] = true;
    std::vector<Item> items;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t flags = snapshot.flags(qsizetype(i));
        if ((flags & Flag::WordEntry) && (flags & Flag::FirstOfName) && !filled[i]) {
            Finding f;
            f.entry = f.line = std::uint32_t(i);
            report.found[std::size_t(Kind::EmptyWord)].push_back(f);
        }
        if (flags & Flag::ExpressionEntry) {
            itemsOf(lines, snapshot.first(qsizetype(i)), items);
            if (items.empty() || lines.valueAt(snapshot.first(qsizetype(i))) == dict::kWordValue) {
                Finding f;
                f.entry = f.line = std::uint32_t(i);
                report.found[std::size_t(Kind::EmptyExpression)].push_back(f);
            }
        }
    }
    if (progress)
        progress->permille.store(1000, std::memory_order_relaxed);
    return report;
}

QByteArrayView itemOf(const DictSnapshot &snapshot, const Finding &finding)
{
    if (finding.itemLength == 0 || finding.line == kNone)
        return {};
    return snapshot.lines().line(finding.line).sliced(finding.itemAt, finding.itemLength);
}

std::vector<BackLink> backLinks(const DictSnapshot &snapshot, const Report &report)
{
    std::vector<BackLink> links;
    const LineList &lines = snapshot.lines();
    for (const Finding &f : report.of(Kind::OneSided)) {
        const QByteArrayView a = lines.nameAt(f.entry);
        if (a.isEmpty() || a.contains(';'))
            continue;
        links.push_back(BackLink{lines.nameAt(f.other).toByteArray(), a.toByteArray(), f.list});
    }
    return links;
}

int wordsChanged(const std::vector<BackLink> &links)
{
    std::vector<QByteArray> words;
    for (const BackLink &link : links) {
        QByteArray folded = link.word;
        for (char &c : folded)
            c = char(cp1251::fold(static_cast<unsigned char>(c)));
        words.push_back(folded);
    }
    std::sort(words.begin(), words.end());
    return int(std::unique(words.begin(), words.end()) - words.begin());
}

namespace
{

QByteArrayView suffixOf(List list)
{
    return list == List::Synonyms ? dict::kSin : dict::kAnt;
}

bool listsName(const dict::Items &items, QByteArrayView name)
{
    return std::any_of(items.begin(), items.end(),
                       [&](const QByteArray &item) { return cp1251::equalsFolded(item, name); });
}

[[noreturn]] void changedSinceCheck(QByteArrayView word)
{
    throw StoreError(StoreError::Kind::ChangedMeanwhile,
                     QStringLiteral("Словарь изменился после проверки (слово «%1»), поэтому "
                                    "обратные связи не дополнены: файл оставлен как был. "
                                    "Проверьте словарь заново.")
                         .arg(cp1251::toUnicode(word)));
}

} // namespace

void addBackLinks(LineList &lines, const std::vector<BackLink> &links)
{
    // Every link is checked against the lines as they are now before
    // anything changes; the additions are gathered by the word they go to.
    struct Target {
        QByteArray name; // the list line's name
        dict::Items items;
    };
    std::vector<Target> targets;
    QHash<QByteArray, std::size_t> byName; // folded list name -> target
    targets.reserve(links.size());
    for (const BackLink &link : links) {
        if (!dict::hasWord(lines, link.word) || !dict::hasWord(lines, link.listedBy))
            changedSinceCheck(!dict::hasWord(lines, link.word) ? link.word : link.listedBy);
        const QByteArrayView suffix = suffixOf(link.list);
        if (!listsName(dict::decodeList(lines.valueOf(dict::concat(link.listedBy, suffix))),
                       link.word))
            changedSinceCheck(link.listedBy);
        const QByteArray listName = dict::concat(link.word, suffix);
        QByteArray key = listName;
        for (char &c : key)
            c = char(cp1251::fold(static_cast<unsigned char>(c)));
        auto known = byName.constFind(key);
        Target *target = known == byName.cend() ? nullptr : &targets[*known];
        if (!target) {
            const qsizetype line = lines.indexOfName(listName);
            if (line >= 0 && lines.valueAt(line) == dict::kWordValue) {
                throw StoreError(StoreError::Kind::NameTaken,
                                 QStringLiteral("Обратные связи не дополнены: название «%1» "
                                                "занято словом «%1». Словарь не изменён.")
                                     .arg(cp1251::toUnicode(lines.nameAt(line))));
            }
            byName.insert(key, targets.size());
            targets.push_back(Target{listName, dict::decodeList(lines.valueOf(listName))});
            target = &targets.back();
            if (listsName(target->items, link.listedBy))
                changedSinceCheck(link.word);
        }
        if (!listsName(target->items, link.listedBy))
            target->items.append(link.listedBy);
    }
    for (const Target &target : targets)
        lines.setValue(target.name, dict::encodeList(target.items));
}

} // namespace dictcheck
