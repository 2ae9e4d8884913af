#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Two ways for the merge pass to store a frame's rectangle of changes that draw the rows holding a
// change whole, as `shown` has them, where every other pixel that repeats the screen stays
// transparent, as `holes` has it. Screens of text change a few rows at a time, and a row drawn
// whole codes as the rows above and below it do, where holes in it would start new strings.
// holes and shown: the rectangle's pixels, `width` to a row; changedRows: whether each row holds
// a change; `shown` pixels of value `unknown` (no colour to show there) stay as in `holes`.

// Every row that holds a change whole.
std::vector<uint8_t> RowKeepingArea(const std::vector<uint8_t>& holes, const std::vector<uint8_t>& shown,
                                    const std::vector<bool>& changedRows, size_t width, int unknown);

// Each row that holds a change whole only where that falls into fewer runs than its holes (a tie
// keeps the holes): a row of plain background but for the change (text erased there) codes as one
// run drawn whole, while a row busy with text that stays codes shorter with holes.
std::vector<uint8_t> RowChoosingArea(const std::vector<uint8_t>& holes, const std::vector<uint8_t>& shown,
                                     const std::vector<bool>& changedRows, size_t width, int unknown);
