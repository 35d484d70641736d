// The order of string members: case-insensitive and locale-aware, with the
// collation pinned to Russian so that a cube lists its members in the same
// order on every machine. Two texts that compare equal ("abc" and "ABC")
// are one member.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace tamsel::olap {

// <0, 0, >0 as a sorts before, equal to or after b.
int CompareMembers(const QString& a, const QString& b);

// The distinct texts of a list in member order. Texts that compare equal
// become one member spelled as the first of them in the list; slotOf[i]
// receives the member position of texts[i].
QStringList SortMembers(const QStringList& texts, std::vector<int>& slotOf);

// Binary search of a text in a list that is in member order: its position,
// or -1.
int FindMember(const QStringList& sorted, const QString& text);

}  // namespace tamsel::olap
