// EntryEdit: the three-way merge of an entry's fields and the refusals that
// name what another program changed.
#include "EntryEdit.h"

#include "Codec.h"

#include <array>
#include <initializer_list>
#include <utility>

namespace dict
{

namespace
{

// \a entry is Word or Expression; \a fields the entry's fields in form order.
[[noreturn]] void refuseConflict(TextEncoding encoding, Field entry, QByteArrayView name,
                                 std::initializer_list<Field> fields, const FieldMerge &merge,
                                 const Fields &theirs)
{
    failure::EditConflict facts{entry, name.toByteArray(), {}, encoding};
    for (const std::size_t k : merge.conflicts)
        facts.conflicts.push_back({std::data(fields)[k], theirs[k]});
    throw EditRefused(std::move(facts), theirs);
}

[[noreturn]] void refuseGone(TextEncoding encoding, Field entry, QByteArrayView name)
{
    throw EditRefused(failure::EditGone{entry, name.toByteArray(), encoding});
}

// The base that applies to the entry \a name: the shown one when it is the
// same entry. A renamed entry is a new one, written as typed.
const ShownEntry *baseFor(TextEncoding encoding, QByteArrayView name,
                          const std::optional<ShownEntry> &shown)
{
    return shown && codec::equalsFolded(encoding, shown->name, name) ? &*shown : nullptr;
}

// How one merged field reaches its line.
struct FieldWrite {
    enum class How { Keep, Append, Rewrite } how = How::Rewrite;
    QByteArray value; // Append: the line's value with the new items after it
};

// A field that takes the file's value keeps its line byte for byte, bytes
// that read as no item included. One the user only added items to keeps
// them too, the items following (see appendToList). Anything else is
// written from its items.
FieldWrite fieldWrite(const LineList &lines, QByteArrayView name, const Items &base,
                      const Items &mine, const Items &theirs)
{
    if (mine == base || mine == theirs)
        return {FieldWrite::How::Keep, {}};
    const qsizetype line = lines.indexOfName(name);
    if (theirs == base && mine.size() > theirs.size() && mine.first(theirs.size()) == theirs &&
        line >= 0 && lines.valueAt(line) != kWordValue) {
        return {FieldWrite::How::Append,
                appendToList(lines.valueAt(line), mine.sliced(theirs.size()), lines.encoding())};
    }
    return {FieldWrite::How::Rewrite, {}};
}

// Replaces the line named \a name (in any case) by \a spelling "=" \a value.
void replaceInPlace(LineList &lines, QByteArrayView name, QByteArrayView spelling,
                    QByteArrayView value)
{
    lines.replace(lines.indexOfName(name), concat(concat(spelling, "="), value));
}

} // namespace

FieldMerge mergeFields(const Fields &base, const Fields &mine, const Fields &theirs)
{
    FieldMerge result;
    result.merged.reserve(mine.size());
    for (std::size_t k = 0; k < mine.size(); ++k) {
        const Items &b = base.at(k);
        const Items &m = mine[k];
        const Items &t = theirs.at(k);
        // Lists are compared whole, item order included. With base {a}, mine {a} and theirs {a,
        // b}, the result is {a, b}; if both sides made the same change, theirs is already the
        // wanted value.
        if (m == b || m == t) {
            result.merged.push_back(t);
        } else if (t == b) {
            result.merged.push_back(m);
        } else {
            result.conflicts.push_back(k);
            // Keeps merged in step with the field numbers; both callers throw on a conflict before
            // using it.
            result.merged.push_back(m);
        }
    }
    return result;
}

void writeEditedWord(LineList &lines, QByteArrayView w, const Fields &mine,
                     const std::optional<ShownEntry> &shown)
{
    Fields fields = mine;
    if (const ShownEntry *base = baseFor(lines.encoding(), w, shown)) {
        if (!hasWord(lines, w))
            refuseGone(lines.encoding(), Field::Word, w);
        const WordEntry now = findWord(lines, w);
        const Fields theirs = {now.meaning, now.synonyms, now.antonyms};
        FieldMerge merge = mergeFields(base->fields, mine, theirs);
        if (!merge.conflicts.empty())
            refuseConflict(lines.encoding(), Field::Word, w,
                           {Field::Meaning, Field::Synonyms, Field::Antonyms}, merge, theirs);
        // A name the user left as shown keeps the spelling the file has now:
        // another program may have respelled it meanwhile.
        const QByteArray stored = QByteArrayView(base->name) == w
                                      ? lines.nameAt(lines.indexOfName(w)).toByteArray()
                                      : w.toByteArray();
        const bool respelled = QByteArrayView(base->name) != w;
        const QByteArrayView suffixes[] = {kDesc, kSin, kAnt};
        std::array<std::optional<QByteArray>, 3> values;
        struct InPlace {
            QByteArray name;
            QByteArray spelling;
            QByteArray value;
        };
        std::vector<InPlace> inPlace;
        for (std::size_t k = 0; k < values.size(); ++k) {
            const QByteArray name = concat(w, suffixes[k]);
            FieldWrite write =
                fieldWrite(lines, name, base->fields.at(k), mine.at(k), theirs.at(k));
            const qsizetype line = lines.indexOfName(name);
            if (write.how == FieldWrite::How::Rewrite) {
                values[k] = encodeList(merge.merged.at(k));
            } else if (write.how == FieldWrite::How::Append) {
                inPlace.push_back({name, respelled ? name : lines.nameAt(line).toByteArray(),
                                   std::move(write.value)});
            } else if (respelled && line >= 0 && lines.valueAt(line) != kWordValue) {
                // The user's new spelling of the name reaches every line of
                // the word; the value of a field left alone stays as it is.
                inPlace.push_back({name, name, lines.valueAt(line).toByteArray()});
            }
        }
        // These change lines already found to be the word's own lists, so
        // nothing after a refusal of the others can fail.
        writeWordValues(lines, stored, values);
        for (const InPlace &change : inPlace)
            replaceInPlace(lines, change.name, change.spelling, change.value);
        return;
    }
    writeWord(lines, w, fields.at(0), fields.at(1), fields.at(2));
}

void writeEditedExpression(LineList &lines, QByteArrayView e, const Fields &mine,
                           const std::optional<ShownEntry> &shown)
{
    Fields fields = mine;
    if (const ShownEntry *base = baseFor(lines.encoding(), e, shown)) {
        const std::optional<ExpressionEntry> now = storedExpression(lines, e);
        if (!now)
            refuseGone(lines.encoding(), Field::Expression, e);
        const Fields theirs = {now->explanation};
        FieldMerge merge = mergeFields(base->fields, mine, theirs);
        if (!merge.conflicts.empty())
            refuseConflict(lines.encoding(), Field::Expression, e, {Field::Explanation}, merge,
                           theirs);
        const QByteArray name = concat(e, kVir);
        const FieldWrite write =
            fieldWrite(lines, name, base->fields.at(0), mine.at(0), theirs.at(0));
        const qsizetype line = lines.indexOfName(name);
        if (write.how == FieldWrite::How::Keep) {
            if (QByteArrayView(base->name) != e && line >= 0 && lines.valueAt(line) != kWordValue)
                replaceInPlace(lines, name, name, lines.valueAt(line).toByteArray());
            return;
        }
        if (write.how == FieldWrite::How::Append) {
            replaceInPlace(lines, name,
                           QByteArrayView(base->name) != e ? name
                                                           : lines.nameAt(line).toByteArray(),
                           write.value);
            return;
        }
        fields = std::move(merge.merged);
        if (QByteArrayView(base->name) == e) {
            writeExpression(lines, now->expression, fields.at(0));
            return;
        }
    }
    writeExpression(lines, e, fields.at(0));
}

} // namespace dict
