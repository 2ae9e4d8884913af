#pragma once

// Makes the compiled-in icons, logo and cursor reachable. The editor is a static library, so the
// linker keeps its resources only when something names them; every window that uses them calls
// this first (repeated calls are harmless).
void InitEditorResources();
