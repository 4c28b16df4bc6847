// The surfaces' textures for a frame: the base texture on unit 0 and, on a
// device with two or more units, the environment map on unit 1.
#pragma once

void select_surface_textures();
