#pragma once

// LineWriter: the bytes that a save of a list of lines writes, every line
// followed by CR LF, made without a second copy of a big file in memory:
// lines of the loaded file that still follow each other as loaded go out in
// one piece straight from its buffer.

#include <QByteArray>
#include <QString>

class LineText;

class LineWriter
{
  public:
    /// Every line of \a lines followed by CR LF: the bytes that a save writes.
    static QByteArray text(const LineText &lines);

    /// Replaces the file at \a path atomically with text() (see FileReplace).
    /// Throws StoreError("Cannot create file <path>") when the file cannot be
    /// created and StoreError("Stream write error") when writing fails; the
    /// old file stays as it was in both cases.
    static void saveToFile(const LineText &lines, const QString &path);

    /// Whether the file at \a path holds exactly text(): read in small pieces
    /// and compared as it comes, without splitting it into lines again. False
    /// when it differs or cannot be read.
    static bool sameAsFile(const LineText &lines, const QString &path);

  private:
    // Hands the bytes a save writes to \a put(data, size) in order, in as
    // few pieces as it can; stops and returns false when \a put does.
    template <class Put> static bool writeOut(const LineText &lines, Put &&put);
};
