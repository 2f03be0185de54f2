#pragma once

// Field: the fields of an entry as the entry dialogs show them, named by the
// store when it refuses what one holds. Their captions are in Messages.

#include <cstdint>

namespace dict
{

/// A word's name and its three lists; an expression's name and its
/// explanation. None stands for a text that belongs to no field.
enum class Field : std::uint8_t {
    None,
    Word,
    Meaning,
    Synonyms,
    Antonyms,
    Expression,
    Explanation
};

/// Whether \a field belongs to an expression (its name or its explanation).
constexpr bool isExpressionField(Field field) noexcept
{
    return field == Field::Expression || field == Field::Explanation;
}

} // namespace dict
