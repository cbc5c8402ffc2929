#pragma once
// The search favorites text kept in "~~ZephiAccessList~~": a run of entries without
// separators, each a two-digit length (of what follows), a rule digit ("0" Any, other digits
// All) and the criteria.

#include "ports/Dialogs.h"

#include <QList>
#include <QString>

namespace quillmar::search {

constexpr int kMaxFavorites = 50;
constexpr int kMaxFavoriteLength = 98;

// The entries of text, read until it is used up; a damaged rest (a length that is no number
// or runs past the end) ends the list.
QList<shell::SearchFavorite> ReadFavorites(const QString& text);
// The text of the first 50 favorites; criteria longer than 98 characters are cut to fit.
QString WriteFavorites(const QList<shell::SearchFavorite>& favorites);

} // namespace quillmar::search
