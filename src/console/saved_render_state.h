// Saving and restoring the whole rasterizer state around the console's
// drawing, so that the text leaves no trace in the surfaces' state.
#pragma once

// Saves the library's state and switches off unit 1's own texture
// coordinates. 0 when there is nowhere to save it (the device isn't started).
int save_render_state();
// Brings back the state saved last.
void restore_render_state();
