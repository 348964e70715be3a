#pragma once
// The selection flag of a sheet's views (tabSelected of <sheetView>), found and changed in
// the part's text as written, so that a sheet the user keeps loses its selection and not
// a byte more. A spreadsheet program opens a workbook on its active sheet with every
// sheet whose view says tabSelected selected along with it, editing them together: the
// sheet an export adds is the one selected, so the others must not stay selected.
//
// Works on parts in UTF-8 (or another 8-bit encoding that keeps ASCII) and in UTF-16 with
// either byte order, told as the rest of the workbook layer tells them (WidthOfPart); a
// part whose declaration names another width than its bytes have, or in UTF-32, is left
// as it is. The views of a sheet come before its data, so a look at the head of a part
// is enough to tell.

#include <optional>
#include <string>
#include <string_view>

namespace tallomir {

enum class SheetSelected {
    No,        // the views end (or the data begins) without a selected view
    Yes,       // a view says tabSelected="1" (or "true")
    ReadMore,  // the text ends before the views do: look at more of the part
};

// Looks at `head`, the first bytes of a sheet part; `whole` when it is the whole part.
SheetSelected SelectedInHead(std::string_view head, bool whole);

// `part` with every selected view of its <sheetViews> made unselected ("1" becomes "0",
// "true" becomes "false"), every other byte as it was; nullopt when no view is selected,
// the part is one left as it is (above), or its text cannot be changed without touching
// other bytes. A "1" is changed in
// the string handed over, without a copy of a sheet that may be large.
std::optional<std::string> WithoutSelectedViews(std::string part);

} // namespace tallomir
