#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A way for the merge pass to store a frame's rectangle of changes: each row that holds a change
// either whole, as `shown` has it, or with its repeated pixels transparent, as `holes` has it,
// whichever falls into fewer runs (a tie keeps the holes); rows without a change keep their holes.
// A screen of text changes in bands: a row of plain background but for the change (text erased
// there) codes as one run drawn whole, while a row busy with text that stays codes shorter with
// holes. `shown` pixels of value `unknown` (no colour to show there) stay as in `holes`.
// holes and shown: the rectangle's pixels, `width` to a row; changedRows: whether each row holds
// a change.
std::vector<uint8_t> RowChoosingArea(const std::vector<uint8_t>& holes, const std::vector<uint8_t>& shown,
                                     const std::vector<bool>& changedRows, size_t width, int unknown);
