#pragma once

// StoreError: the one exception of the store. Its message is the text that
// the error box shows, so every layer above only catches and reports it; its
// kind says what went wrong, for a caller or a test that must tell failures
// apart without reading the text.

#include <QString>

#include <exception>

/// A failure of the store, carrying the message that the error box shows.
class StoreError : public std::exception
{
  public:
    /// What went wrong, whatever the message says about it.
    enum class Kind {
        Other,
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

    explicit StoreError(QString message) : StoreError(Kind::Other, std::move(message)) {}
    StoreError(Kind kind, QString message)
        : kind_(kind), message_(std::move(message)), utf8_(message_.toUtf8())
    {
    }

    Kind kind() const noexcept { return kind_; }
    const QString &message() const noexcept { return message_; }
    const char *what() const noexcept override { return utf8_.constData(); }

  private:
    Kind kind_;
    QString message_;
    QByteArray utf8_;
};
