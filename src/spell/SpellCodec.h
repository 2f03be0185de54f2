#pragma once

// SpellCodec: the encoding a Hunspell dictionary is written in, which its
// .aff names with SET, and in which Hunspell takes words and gives
// suggestions. UTF-8 and the 8-bit code pages that Hunspell knows, from
// tables of our own: Qt converts the 8-bit pages only where it was built with
// ICU, which the usual Windows builds are not.

#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <string>
#include <string_view>

class SpellCodec
{
  public:
    /// The codec for a SET value ("UTF-8", "KOI8-R", "microsoft-cp1251",
    /// "ISO8859-5", ...), matched as Hunspell matches it: letters and digits
    /// only, without regard to case. None for a set it cannot convert.
    static std::optional<SpellCodec> forSet(QStringView set);

    /// \a word in this encoding; none when a character has no byte here.
    std::optional<std::string> encode(QStringView word) const;
    /// \a bytes read in this encoding; an undefined byte reads as U+FFFD.
    QString decode(std::string_view bytes) const;

    bool isUtf8() const noexcept { return utf8_; }

  private:
    bool utf8_ = true;
    const std::array<char16_t, 128> *upper_ = nullptr;
};
