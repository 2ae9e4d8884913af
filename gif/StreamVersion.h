#pragma once

// The GIF version an item, or the whole document, needs. The order matters: a document needs the
// highest version any of its frames needs.
enum StreamVersion { svNone = 0, sv87a = 1, sv89a = 2 };
