#pragma once

// EntryEdit: storing an entry that a dialog was filled with, against the file
// as it is now, so that nothing another program wrote meanwhile is undone
// silently.
//
// A dialog remembers the entry as it showed it (the base). When it stores,
// each field is merged three ways, as a version control system merges a
// file: base = what the dialog showed, mine = its fields now, theirs = the
// file now. A field the user left alone takes the file's value, its line
// kept byte for byte (bytes that read as no item included); a field the
// user changed is written, and one the user only added items to keeps its
// line's bytes with the new items after them; a field both changed
// differently refuses the whole entry. An entry that another program deleted is not re-created
// behind the user's back either. A dialog with no base (a new entry typed
// into an empty dialog, or an entry renamed in the dialog) writes as before.

#include "Dictionary.h"
#include "LineList.h"
#include "StoreError.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>
#include <vector>

namespace dict
{

/// One entry's lists in form order: a word's meaning, synonyms and antonyms,
/// or an expression's explanation.
using Fields = std::vector<Items>;

/// The outcome of a three-way merge of one entry's fields.
struct FieldMerge {
    /// What to write: per field, mine when the user changed it, else theirs.
    /// Only meaningful when there are no conflicts.
    Fields merged;
    /// The fields that both sides changed, to different values, in order.
    std::vector<std::size_t> conflicts;
};

/// Merges \a mine and \a theirs per field against \a base: an unchanged side
/// takes the other's value; equal changes agree; different changes are a
/// conflict. All three must have the same number of fields.
FieldMerge mergeFields(const Fields &base, const Fields &mine, const Fields &theirs);

/// What an entry dialog was filled with: the entry's name as the file spelled
/// it and its fields as the dialog showed them.
struct ShownEntry {
    QByteArray name;
    Fields fields;
};

/// A stored entry refused because another program changed or deleted it
/// while the dialog showed it. The facts name the entry and the fields.
class EditRefused : public StoreError
{
  public:
    EditRefused(failure::EditConflict facts, Fields now)
        : StoreError(std::move(facts)), now_(std::move(now))
    {
    }
    explicit EditRefused(failure::EditGone facts) : StoreError(std::move(facts)) {}
    /// The entry's fields in the file now; nothing when it is gone. A dialog
    /// that takes these as its new base writes the user's version on the
    /// next try, as the message says.
    const std::optional<Fields> &now() const noexcept { return now_; }

  private:
    std::optional<Fields> now_;
};

/// Writes word \a w with \a mine (meaning, synonyms, antonyms) as writeWord
/// does. When \a shown is the same word (without regard to case), merges
/// first: throws EditRefused, changing nothing, when a field conflicts or
/// the word is gone. Throws what writeWord throws.
void writeEditedWord(LineList &lines, QByteArrayView w, const Fields &mine,
                     const std::optional<ShownEntry> &shown);

/// The same for expression \a e and its explanation (\a mine holds one field).
void writeEditedExpression(LineList &lines, QByteArrayView e, const Fields &mine,
                           const std::optional<ShownEntry> &shown);

} // namespace dict
