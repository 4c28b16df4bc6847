// A surface file the user chose (named on the command line, dropped on the
// window, opened in the page): shown framed and lit, and then the file that
// L reads again and S writes.
#pragma once

#include <cstdint>

// 1 once a user's file is shown; until then L and S work on the shipped
// SURFACE_FILE_PATH as they always did. Written by the opens below.
extern int32_t user_surface_file_shown;

// Opens a user's file as the desktop does: reads it in whichever format it
// is (surface_source), drops the picked point, reads the meshes as that
// format says, starts the waves paused for an imported format (so the first
// surface keeps its shape until P) or running for Ripla's own, frames the
// model lit from the viewer's side (the view R brings back) and names the
// file in the window's title. A file that cannot be read gets a message box
// saying which file and why (with the line for a refused line), and
// everything stays as it was. 1 when the file is shown.
int32_t open_user_surface_file(const char* path);
// The same at start-up, over the shipped scene: a failure's box also says
// that the shipped scene is shown instead.
int32_t open_start_up_surface_file(const char* path);

// L: reads the shown file again, keeping the view and the settings. The
// picked point is dropped. A user's file that can no longer be read gets
// the box and stays shown as it was; the shipped file reports nothing.
void reload_surface_file();
// S: writes the set to the shown file in its own format. 1 on success; 0
// with *error_number (errno) set.
int32_t save_shown_surface_file(int* error_number);

// The path of the user's file shown, or none for the shipped scene.
const char* shown_user_surface_file();
