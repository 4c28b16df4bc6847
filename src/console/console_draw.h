// Drawing the console's grid over the frame, a textured quad per glyph.
#pragma once

// Draws every non-space cell; the library state afterwards is the state before.
void console_draw();
// One character cell at (x, y) of size w x h, fractions of the screen.
void draw_glyph(char character, float x, float y, float w, float h);
