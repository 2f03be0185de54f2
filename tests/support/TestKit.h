#pragma once

// File and byte helpers shared by the store tests and the widget tests.
// Fixtures are written in the test sources as UTF-8 and turned into the
// Windows-1251 bytes a dictionary file holds. A file that cannot be read is
// std::nullopt, never some bytes, so "the file is missing" can never pass for
// "the file is empty" or for any other content.

#include "store/Cp1251.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace testkit
{

/// The Windows-1251 bytes of \a text; throws when it holds a character the
/// code page lacks (a mistake in the test itself).
inline QByteArray cp(const QString &text)
{
    return cp1251::fromUnicodeOrThrow(text);
}
inline QByteArray cp(const char *utf8)
{
    return cp(QString::fromUtf8(utf8));
}

/// Readable form of dictionary bytes for comparisons and failure messages:
/// decoded and quoted, with control characters shown as escapes so that CR,
/// LF and NUL stay visible.
inline std::string visible(QByteArrayView bytes)
{
    std::string out = "\"";
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b == '\r') {
            out += "\\r";
        } else if (b == '\n') {
            out += "\\n";
        } else if (b == '"' || b == '\\') {
            out += '\\';
            out += char(b);
        } else if (b < 0x20 || b == 0x7f || b == 0x98) {
            static const char hex[] = "0123456789ABCDEF";
            out += "\\x";
            out += hex[b >> 4];
            out += hex[b & 15];
        } else {
            out += QString(QChar(cp1251::toUnicode(b))).toUtf8().toStdString();
        }
    }
    out += '"';
    return out;
}
inline std::string visible(const QByteArray &bytes)
{
    return visible(QByteArrayView(bytes));
}
/// A file as readFile gives it: unquoted "<missing>" when there was none, so
/// it cannot equal the form of any bytes.
inline std::string visible(const std::optional<QByteArray> &file)
{
    return file ? visible(*file) : std::string("<missing>");
}

/// The whole content of the file at \a path; std::nullopt when it cannot be
/// opened for reading (missing, a folder, no permission).
inline std::optional<QByteArray> readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

/// Writes \a bytes as the whole content of the file at \a path, replacing
/// what was there; a fixture that cannot be written fails the test.
inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size()) << path.toStdString();
    ASSERT_TRUE(file.flush()) << path.toStdString();
}

} // namespace testkit

// GoogleTest finds these through argument-dependent lookup, so failures show
// Cyrillic text with CR and LF visible instead of lists of byte values.
inline void PrintTo(const QByteArray &bytes, std::ostream *os)
{
    *os << testkit::visible(bytes);
}
inline void PrintTo(QByteArrayView bytes, std::ostream *os)
{
    *os << testkit::visible(bytes);
}
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
