// Scratch folders and small file helpers for the surface tests.
#pragma once

#include <string>
#include <vector>

#include "surface/surface.h"

// A fresh folder under /tmp for one test, removed with everything in it.
struct ScratchFolder {
    std::string path;
    ScratchFolder();
    ~ScratchFolder();
    std::string file(const char* name) const { return path + "/" + name; }
};

void write_text(const std::string& path, const std::string& text);
// The whole file, or "<missing>" when it cannot be read.
std::string read_text(const std::string& path);
// Names in a folder, sorted, without "." and "..".
std::vector<std::string> folder_entries(const std::string& path);

// Replaces the set with these meshes (w = 1, normals computed, no patches).
struct MeshFixture {
    int32_t columns, rows;
    std::vector<float> xyz;  // columns x rows triples, row-major
};
void install_surfaces(const std::vector<MeshFixture>& meshes);
