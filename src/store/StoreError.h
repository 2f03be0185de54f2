#pragma once

// StoreError: the one exception of the store. It carries what went wrong as
// facts (the kind of failure and its data: the path, the entry, the field,
// the values, the system's error), never as a sentence made where it was
// raised: Messages alone words the facts, once, when the error is made, and
// that text is what the error box shows. A caller or a test that must tell
// failures apart asks the kind and the facts, not the text.
//
// Names and values from the file stay the file's bytes in the facts; they
// become text only in Messages.
//
// A new failure is a facts type below with its kind, one more alternative
// of failure::Facts, and its sentence in Messages.cpp; the build fails
// until the sentence is there. It is thrown as
//
//   throw StoreError(failure::CannotOpen{path});

#include "Codec.h"
#include "Field.h"
#include "FileNames.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <exception>
#include <type_traits>
#include <variant>
#include <vector>

/// What went wrong, whatever the message says about it.
enum class StoreErrorKind {
    /// The file could not be read, or is no regular file.
    CannotOpen,
    /// A file could not be created: a new dictionary, a save's copy.
    CannotCreate,
    /// A folder takes no new files, so nothing can be saved in it.
    FolderReadOnly,
    /// Writing a file failed part way; the old file stays whole.
    WriteFailed,
    /// The new file replaced the old one, so the change stands, but the
    /// system could not confirm that it reached the disk (the folder's
    /// sync failed): a success to follow, with a warning to show.
    WrittenUnconfirmed,
    /// A file or a text too large for the store.
    TooLarge,
    /// Another program holds the dictionary's lock.
    Locked,
    /// The lines in memory are not those of the current file.
    NotLoaded,
    /// A dictionary name that would leave the dictionary folder.
    InvalidName,
    /// A character that Windows-1251 cannot hold.
    NotInCodePage,
    /// A field that breaks the file's layout: "=" in a name, a line break.
    BrokenField,
    /// The name is taken by an entry of another kind.
    NameTaken,
    /// No such entry in the dictionary (any more).
    NoSuchEntry,
    /// Another program changed what the change depends on meanwhile.
    ChangedMeanwhile,
    /// A line index past the end of the list.
    OutOfBounds,
};

/// The facts of each failure, one type each; the kind goes with the type.
namespace failure
{

using Kind = StoreErrorKind;
using Field = dict::Field;

/// A file that cannot be read (the empty path when no dictionary is open).
struct CannotOpen {
    static constexpr Kind kind = Kind::CannotOpen;
    QString path;
    bool operator==(const CannotOpen &) const = default;
};

/// A file that cannot be created or replaced.
struct CannotCreate {
    static constexpr Kind kind = Kind::CannotCreate;
    QString path;
    bool operator==(const CannotCreate &) const = default;
};

/// A new, empty dictionary that the system refused to create, with the C
/// library's error number and whether the folder it was to go in exists.
struct CreateRefused {
    static constexpr Kind kind = Kind::CannotCreate;
    QString path;
    int systemError = 0;
    bool folderExists = true;
    bool operator==(const CreateRefused &) const = default;
};

/// A save's copy beside \a path that the disk refused: full, a quota used
/// up, failing (\a systemError, errno's number).
struct DiskRefusedCopy {
    static constexpr Kind kind = Kind::CannotCreate;
    QString path;
    int systemError = 0;
    bool operator==(const DiskRefusedCopy &) const = default;
};

/// The lock file \a lockPath of dictionary \a path, which the disk refused
/// (\a systemError, errno's number; 0 when the system named no reason).
struct DiskRefusedLock {
    static constexpr Kind kind = Kind::CannotCreate;
    QString path;
    QString lockPath;
    int systemError = 0;
    bool operator==(const DiskRefusedLock &) const = default;
};

/// A write that failed part way.
struct WriteFailed {
    static constexpr Kind kind = Kind::WriteFailed;
    bool operator==(const WriteFailed &) const = default;
};

/// A save of \a path that another program holding the file open (an editor,
/// a virus scanner, a backup) kept from replacing it for longer than the save
/// waits; \a programs are their names where the system tells them.
struct HeldOpen {
    static constexpr Kind kind = Kind::WriteFailed;
    QString path;
    QStringList programs;
    bool operator==(const HeldOpen &) const = default;
};

/// A save of \a path whose new contents stand, though the system could not
/// confirm they reached the disk: a warning, not a failure. \a what says
/// what was written: the file, or the change \a change (as undo names it),
/// or its undo or redo.
struct WrittenUnconfirmed {
    static constexpr Kind kind = Kind::WrittenUnconfirmed;
    enum class What { File, Change, Undo, Redo };
    QString path;
    What what = What::File;
    QString change;
    bool operator==(const WrittenUnconfirmed &) const = default;
};

/// A file larger than a dictionary may be; \a limit in bytes.
struct FileTooLarge {
    static constexpr Kind kind = Kind::TooLarge;
    QString path;
    qint64 limit = 0;
    bool operator==(const FileTooLarge &) const = default;
};

/// A text given to the lines whole that is larger than they may hold.
struct TextTooLarge {
    static constexpr Kind kind = Kind::TooLarge;
    bool operator==(const TextTooLarge &) const = default;
};

/// Lines that an edit would grow past what they may hold.
struct DictionaryTooLarge {
    static constexpr Kind kind = Kind::TooLarge;
    bool operator==(const DictionaryTooLarge &) const = default;
};

/// A save of \a path refused because its folder takes no copy beside it.
struct FolderTakesNoCopy {
    static constexpr Kind kind = Kind::FolderReadOnly;
    QString path;
    QString folder;
    bool operator==(const FolderTakesNoCopy &) const = default;
};

/// A change of dictionary \a path refused because its folder takes no lock
/// file.
struct FolderTakesNoLock {
    static constexpr Kind kind = Kind::FolderReadOnly;
    QString path;
    QString folder;
    bool operator==(const FolderTakesNoLock &) const = default;
};

/// Dictionary \a path, whose lock file \a lockPath another program held
/// for as long as a change waits.
struct LockTaken {
    static constexpr Kind kind = Kind::Locked;
    QString path;
    QString lockPath;
    bool operator==(const LockTaken &) const = default;
};

/// The user gave up waiting for the lock of dictionary \a path.
struct WaitCancelled {
    static constexpr Kind kind = Kind::Locked;
    QString path;
    bool operator==(const WaitCancelled &) const = default;
};

/// A change of dictionary \a path, whose lines were never loaded.
struct NotLoaded {
    static constexpr Kind kind = Kind::NotLoaded;
    QString path;
    bool operator==(const NotLoaded &) const = default;
};

/// A new dictionary's name that would leave the dictionary folder, or that
/// a system the dictionary may travel to cannot hold; \a why says which rule
/// it breaks («имя не может …»), empty for the way out of the folder.
struct InvalidName {
    static constexpr Kind kind = Kind::InvalidName;
    QString name;
    filenames::NameCheck why;
    bool operator==(const InvalidName &) const = default;
};

/// \a character (a code point, or a lone surrogate) typed in \a field (None:
/// a text of no field) that the dictionary's encoding cannot hold.
struct NotInCodePage {
    static constexpr Kind kind = Kind::NotInCodePage;
    Field field = Field::None;
    char32_t character = 0;
    /// The encoding that cannot hold it: in UTF-8 only a lone surrogate.
    TextEncoding encoding = TextEncoding::Windows1251;
    bool operator==(const NotInCodePage &) const = default;
};

/// A dictionary not converted into Windows-1251 because line \a line (from
/// 1) holds \a character, which the code page lacks. The line is of the
/// entry \a entry (\a entryField Word or Expression), or of none (None).
/// The entry is the file's bytes, in \a encoding.
struct CannotRecode {
    static constexpr Kind kind = Kind::NotInCodePage;
    qsizetype line = 0;
    Field entryField = Field::None;
    QByteArray entry;
    char32_t character = 0;
    TextEncoding encoding = TextEncoding::Utf8;
    bool operator==(const CannotRecode &) const = default;
};

/// A dictionary not converted into Windows-1251 because its lines would
/// then be valid UTF-8, and read back as UTF-8 at the next load.
struct RecodeReadsBack {
    static constexpr Kind kind = Kind::NotInCodePage;
    bool operator==(const RecodeReadsBack &) const = default;
};

/// A line break (\a character, CR or LF) in \a field, which would split the
/// entry's line in the file.
struct LineBreak {
    static constexpr Kind kind = Kind::BrokenField;
    Field field = Field::None;
    char16_t character = 0;
    bool operator==(const LineBreak &) const = default;
};

/// A "=" in the name typed in \a field (Word or Expression).
struct EqualsInName {
    static constexpr Kind kind = Kind::BrokenField;
    Field field = Field::Word;
    bool operator==(const EqualsInName &) const = default;
};

/// Part \a field of the entry \a entry (Word, Meaning, Synonyms, Antonyms:
/// a word; Explanation: an expression) not written, because its name \a name
/// is the line \a line of another entry: the word \a owner (when \a ownerField
/// is Word), that list or explanation of \a owner, or no entry at all
/// (None). Names are the file's bytes.
struct NameTaken {
    static constexpr Kind kind = Kind::NameTaken;
    Field field = Field::Word;
    QByteArray entry;
    QByteArray name;
    QByteArray line;
    Field ownerField = Field::None;
    QByteArray owner;
    /// The dictionary's encoding, which the bytes above are in.
    TextEncoding encoding = TextEncoding::Windows1251;
    bool operator==(const NameTaken &) const = default;
};

/// Back links not added because the list line they need, \a name, is a
/// word's line.
struct BackLinkTaken {
    static constexpr Kind kind = Kind::NameTaken;
    QByteArray name;
    /// The dictionary's encoding, which the bytes above are in.
    TextEncoding encoding = TextEncoding::Windows1251;
    bool operator==(const BackLinkTaken &) const = default;
};

/// Back links not added because the tail after the last ";" of a list of
/// \a word, which reads as no item, would become the item \a item once
/// links follow it, and make \a item both a synonym and an antonym.
struct BackLinkContradicts {
    static constexpr Kind kind = Kind::ChangedMeanwhile;
    QByteArray word;
    QByteArray item;
    /// The dictionary's encoding, which the bytes above are in.
    TextEncoding encoding = TextEncoding::Windows1251;
    bool operator==(const BackLinkContradicts &) const = default;
};

/// Back links not added because \a word changed since the check.
struct ChangedSinceCheck {
    static constexpr Kind kind = Kind::ChangedMeanwhile;
    QByteArray word;
    /// The dictionary's encoding, which the bytes above are in.
    TextEncoding encoding = TextEncoding::Windows1251;
    bool operator==(const ChangedSinceCheck &) const = default;
};

/// An undo (or, with \a redo, a redo) of the change named \a change refused
/// because another program changed its lines.
struct UndoRefused {
    static constexpr Kind kind = Kind::ChangedMeanwhile;
    bool redo = false;
    QString change;
    bool operator==(const UndoRefused &) const = default;
};

/// One field of an entry that both the user and another program changed,
/// with its items as the file holds them now.
struct FieldNow {
    Field field = Field::None;
    QList<QByteArray> now;
    bool operator==(const FieldNow &) const = default;
};

/// An edited entry (\a entryField Word or Expression, named \a name in the
/// file's bytes) not stored because another program changed \a conflicts.
struct EditConflict {
    static constexpr Kind kind = Kind::ChangedMeanwhile;
    Field entryField = Field::Word;
    QByteArray name;
    std::vector<FieldNow> conflicts;
    /// The dictionary's encoding, which the bytes above are in.
    TextEncoding encoding = TextEncoding::Windows1251;
    bool operator==(const EditConflict &) const = default;
};

/// An edited entry not stored because another program deleted it.
struct EditGone {
    static constexpr Kind kind = Kind::ChangedMeanwhile;
    Field entryField = Field::Word;
    QByteArray name;
    /// The dictionary's encoding, which the bytes above are in.
    TextEncoding encoding = TextEncoding::Windows1251;
    bool operator==(const EditGone &) const = default;
};

/// No entry \a name of \a entryField's kind (Word or Expression) in the
/// dictionary; \a wasListed when a list showed it until now.
struct NoSuchEntry {
    static constexpr Kind kind = Kind::NoSuchEntry;
    Field entryField = Field::Word;
    QString name;
    bool wasListed = false;
    bool operator==(const NoSuchEntry &) const = default;
};

/// Line \a index asked of a list that has no such line.
struct OutOfBounds {
    static constexpr Kind kind = Kind::OutOfBounds;
    qsizetype index = 0;
    bool operator==(const OutOfBounds &) const = default;
};

/// A file to import, \a path, refused at its line \a line (from 1) before
/// anything was written, for \a reason; the other members as it says.
struct ImportRefused {
    static constexpr Kind kind = Kind::BrokenField;
    enum class Reason {
        UnclosedQuote,   ///< a quote opened on the line is not closed by the end
        TextAfterQuote,  ///< \a text follows a closing quote
        FirstRowColumns, ///< the first row has \a count columns, neither 2 nor 6
        ColumnCount,     ///< \a count columns where the first row has \a expected
        NoName,          ///< an entry of \a field's kind (Word or Expression) unnamed
        LineBreakInName, ///< the name \a text of \a field's kind holds a line break
        EqualsInName,    ///< the name \a text of \a field's kind holds a "="
        UnknownKind,     ///< the kind cell says \a text
        WrongColumn,     ///< entry \a text of \a field's kind fills \a column's column
        NoExplanation,   ///< expression \a text without an explanation
        Twice,           ///< entry \a text of \a field's kind, first on line \a expected
    };
    QString path;
    qsizetype line = 0;
    Reason reason = Reason::UnclosedQuote;
    Field field = Field::None;
    QString text;
    Field column = Field::None;
    qsizetype count = 0;
    qsizetype expected = 0;
    bool operator==(const ImportRefused &) const = default;
};

/// Entry \a name (\a entryField Word or Expression) on line \a line of the
/// file to import \a path, with a character the dictionary cannot hold.
struct ImportNotInCodePage {
    static constexpr Kind kind = Kind::NotInCodePage;
    QString path;
    qsizetype line = 0;
    Field entryField = Field::Word;
    QString name;
    NotInCodePage character;
    bool operator==(const ImportNotInCodePage &) const = default;
};

/// An entry on line \a line of the file to import \a path that the
/// dictionary cannot take, as \a taken says.
struct ImportNameTaken {
    static constexpr Kind kind = Kind::NameTaken;
    QString path;
    qsizetype line = 0;
    NameTaken taken;
    bool operator==(const ImportNameTaken &) const = default;
};

/// An export's folder \a folder that could not be made.
struct FolderNotMade {
    static constexpr Kind kind = Kind::CannotCreate;
    QString folder;
    bool operator==(const FolderNotMade &) const = default;
};

/// An export whose \a format could not hold \a size bytes of the
/// dictionary's text: at most \a limit.
struct ExportTooLarge {
    static constexpr Kind kind = Kind::TooLarge;
    enum class Format { Dictzip, Zip };
    Format format = Format::Dictzip;
    qint64 size = 0;
    qint64 limit = 0;
    bool operator==(const ExportTooLarge &) const = default;
};

/// Every kind of facts, as StoreError holds them.
using Facts =
    std::variant<CannotOpen, CannotCreate, CreateRefused, DiskRefusedCopy, DiskRefusedLock,
                 WriteFailed, HeldOpen, WrittenUnconfirmed, FileTooLarge, TextTooLarge,
                 DictionaryTooLarge, FolderTakesNoCopy, FolderTakesNoLock, LockTaken, WaitCancelled,
                 NotLoaded, InvalidName, NotInCodePage, CannotRecode, RecodeReadsBack, LineBreak,
                 EqualsInName, NameTaken, BackLinkTaken, BackLinkContradicts, ChangedSinceCheck,
                 UndoRefused, EditConflict, EditGone, NoSuchEntry, OutOfBounds, FolderNotMade,
                 ExportTooLarge, ImportRefused, ImportNotInCodePage, ImportNameTaken>;

/// One of the facts above, which carries its kind.
template <class T>
concept FactsType =
    std::is_constructible_v<Facts, T> && std::is_same_v<decltype(T::kind), const StoreErrorKind>;

} // namespace failure

/// A failure of the store: its facts, and the message that the error box
/// shows, which Messages makes of them.
class StoreError : public std::exception
{
  public:
    using Kind = StoreErrorKind;

    template <failure::FactsType F>
    explicit StoreError(F facts) : StoreError(F::kind, failure::Facts(std::move(facts)))
    {
    }

    Kind kind() const noexcept { return kind_; }
    const failure::Facts &facts() const noexcept { return facts_; }
    /// The facts as \a F, or null when they are of another type.
    template <failure::FactsType F> const F *factsAs() const noexcept
    {
        return std::get_if<F>(&facts_);
    }
    const QString &message() const noexcept { return message_; }
    const char *what() const noexcept override { return utf8_.constData(); }

  private:
    StoreError(Kind kind, failure::Facts facts);

    Kind kind_;
    failure::Facts facts_;
    QString message_;
    QByteArray utf8_;
};
