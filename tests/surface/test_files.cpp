/*
 * Gives each surface test its own /tmp folder, deleted on destruction, plus helpers that write and
 * read whole files and list a folder's names in sorted order. install_surfaces swaps the global
 * surface set for copies of the given meshes.
 */
#include "test_files.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "surface/control_normals.h"

// Huge size lines must fail the load rather than abort the process when the
// tests run under the address sanitizer.
extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1";
}

ScratchFolder::ScratchFolder() {
    char name[] = "/tmp/ripla-surface-XXXXXX";
    // mkdtemp fills in the XXXXXX part of name in place; without a folder no test can run, so
    // failure aborts.
    if (mkdtemp(name) == nullptr) std::abort();
    path = name;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    // Owner permissions are restored first so remove_all can enter and delete folders whose
    // permissions were removed; errors are ignored so the destructor never throws.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path, ignored);
}

void write_text(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "<missing>";
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> folder_entries(const std::string& path) {
    std::vector<std::string> names;
    std::error_code ignored;
    // With the error_code form, a missing folder gives an empty list instead of throwing.
    for (const auto& entry : std::filesystem::directory_iterator(path, ignored))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void install_surfaces(const std::vector<MeshFixture>& meshes) {
    release_surfaces();
    if (meshes.empty()) return;
    // calloc zeroes every field not set below, so the surfaces have no patches.
    surfaces = (Surface*)std::calloc(meshes.size(), sizeof(Surface));
    surface_count = (int32_t)meshes.size();
    for (size_t s = 0; s < meshes.size(); ++s) {
        const MeshFixture& mesh = meshes[s];
        Surface& surface = surfaces[s];
        // The product is taken in size_t; xyz must hold 3 * count floats.
        const size_t count = (size_t)mesh.columns * mesh.rows;
        surface.columns = mesh.columns;
        surface.rows = mesh.rows;
        surface.control_points = (ControlPoint*)std::calloc(count, sizeof(ControlPoint));
        surface.control_normals = (Vector*)std::calloc(count, sizeof(Vector));
        for (size_t k = 0; k < count; ++k)
            surface.control_points[k] = {mesh.xyz[3 * k], mesh.xyz[3 * k + 1],
                                         mesh.xyz[3 * k + 2], 1.0f};
        // Runs only after every point is written, since it reads them.
        compute_control_normals(surface);
    }
}
