#pragma once
// The hidden-groups list of a task ("3;12-4;12-7;"): items ended by ";", an item either a
// group number G or G "-" S for one subgroup. Every reader of the list goes through here.

#include "common/Error.h"

#include <QString>
#include <vector>

namespace tallomir {

struct HiddenGroupItem {
    QString group;            // G: the text before the first "-" (the whole item without one)
    QString subgroup;         // S: the text after the first "-"
    bool wholeGroup = true;   // false when the item has a "-", even if S is empty ("7-")
};

// The reading rule: each ";" ends the item begun after the previous one; text after the
// last ";" is ignored, so an item without its ";" is dropped. Nothing is checked here.
std::vector<HiddenGroupItem> ParseHiddenGroups(const QString& list);

// A number that may go into an SQL text: decimal digits with an optional leading minus.
bool IsWholeNumber(const QString& text);

// Raised by the clause builders when a number of the list is not a whole number; the
// callers that know the task put its name into their own message.
class BadHiddenGroupNumber : public Error {
public:
    BadHiddenGroupNumber(const QString& list, const QString& value);
    const QString& value() const { return value_; }

private:
    QString value_;
};

// Which items give a term, and how. A whole-group item gives "(<ng><>G)"; a subgroup item
// gives "(<ng><>G OR <npg><>S)" when `subgroupTerms`, nothing otherwise.
struct HiddenGroupsColumns {
    QString ng;               // "alx_ost.NG"
    QString npg;              // "alx_ost.NPG"
    bool subgroupTerms = true;
};

// The condition that leaves the list's items out, "" when no item gives a term. Every
// number that goes into the text is checked first: BadHiddenGroupNumber otherwise.
QString HiddenGroupsCondition(const QString& list, const HiddenGroupsColumns& columns);

} // namespace tallomir
