// Rasterizer library: a software stand-in for the 3D board and its driver
// library, in two generations over one core. RIPLA_GEN (2 or 3) selects the
// generation's entry points; rast2 and rast3 differ only in those entry
// points (rast_api.cpp) and share the front end and the pixel pipeline,
// each compiled once.
//
// Names: the board's entry points, which the program calls and a recording
// holds, are rastCamelCase; the library's own helpers outside that set (never
// recorded, no board state) are rast_snake_case; constants are RAST_UPPER_CASE.
//
// Conventions shared by both generations:
// - Colours are 32-bit 0xAABBGGRR (colour format 1, red in the low byte).
// - The colour buffers are RGB565, the auxiliary buffer is a 16-bit depth buffer.
// - Screen origin is the upper left (origin 0), y grows downward.
// - Vertex colours are floats 0..255; texture coordinates arrive already
//   multiplied by 1/w (oow) and are interpolated perspective-correctly.
// - A code the library does not define leaves that piece of state unchanged.
//   A call with several codes is taken whole or not at all.
//
// Simulated board (RIPLA_BOARD, comma-separated name=value settings; an
// unknown or malformed one fails rast_check_environment):
//   units=N     texture units reported, 0..8 (default 2); units beyond the
//               second have no memory and are never drawn with
//   type=N      generation-2 board type, any integer (default 3)
//   name=TEXT   generation-3 hardware name (default "Ripla Software Rasterizer")
//   refuse=LIST display opens refused, items joined by '+': "12" refuses
//               resolution 12 with any buffer count, "12:3" only with 3
//   fail=LIST   "query": the hardware query (gen 2) or the unit-count query
//               (gen 3) answers nothing; "state": the state-size query (gen 3)
//               answers nothing; joined by '+'
//   texmem=N    bytes of texture memory per unit, a multiple of 8 up to
//               256 MiB (default 4 MiB)
// RIPLA_RAST_RECORD=path records every call from rastInit on into that file;
// tools/rast_replay plays it back (format in platform/rast/recording.h).
//
// Display: rastOpenDisplay takes the six resolution codes below, refresh
// 0..8 or 255, colour format 1, origin 0, 2 or 3 colour buffers and exactly
// one auxiliary (depth) buffer; anything else, a refusal of the board, a
// display already open or a library not started gives no display. Each open
// starts from the default state:
//   depth mode 0 (off), function 1 (less), mask 1; alpha test 7 (always),
//   reference 0; clip window the whole display; cull 0; origin 0;
//   colour combine (1, 0, 0, 0, 0) and alpha combine (1, 0, 0, 0, 0): the
//   vertex colour and alpha; blend (4, 0, 4, 0): one, zero; constant colour
//   0xffffffff; fog mode 0, colour 0, table all 0; per unit: filters 0 (point),
//   mip-map mode 0, bias 0, clamp 0 (wrap), texture combine (1, 0, 1, 0, 0, 0)
//   (its own texel) and no texture source; gen 2: no hints; gen 3: coordinate
//   space 0 and no vertex parameter declared.
// rastBufferClear fills the whole back buffer and depth buffer whatever the
// clip window and depth mask; the alpha value is dropped (RGB565 has none)
// and depths above 0xffff clear to 0xffff. rastBufferSwap shows the back
// buffer and makes the next buffer of the ring the back buffer, so with 2
// buffers it holds the frame before the one shown, with 3 the one before that.
//
// Limits of a primitive: a triangle or line with any vertex coordinate beyond
// +-32768 pixels (or not finite) is dropped whole, even when it would cover
// the screen; callers clip in front of that guard band first.
//
// Depth: mode 2 stores a 16-bit code of w = 1 / oow, monotonic, 4-bit
// exponent and 12-bit mantissa (platform/rast/core/depth_encoding.h); 0xffff
// is the farthest. Fog table entry i stands for w = 2^(i / 4).
//
// Texture memory: each unit has its own, addresses 0 to rastTexMaxAddress
// (the memory size). A mip chain takes each level's bytes rounded up to 8
// (2 bytes a texel, 1 for format 2); the application's copy has its levels
// packed one after the other, largest first. A download or source must start
// on an 8-byte boundary and end inside the unit's memory, else it is refused
// (the source ignored). Drawing samples texture memory, never the host copy.
#pragma once

#include <cstdint>

#ifndef RIPLA_GEN
#error "RIPLA_GEN must be 2 or 3"
#endif

struct OsWindow;

// Texture description: the first five fields of the application's texture
// record. Level-of-detail and aspect codes follow the generation:
//   gen 2: large_lod = 8 - log2(larger side), small_lod = large_lod + extra levels,
//          aspect = 3 + log2(h) - log2(w)
//   gen 3: large_lod = log2(larger side), small_lod = large_lod - extra levels,
//          aspect = log2(w) - log2(h)
// Formats: 10 RGB565, 12 ARGB4444, 13 AI88 (alpha high byte, intensity low),
// 2 A8 (one byte a texel). The larger side spans 256 coordinate units.
struct RastTexInfo {
    int32_t small_lod;
    int32_t large_lod;
    int32_t aspect;
    int32_t format;
    void* data;  // all levels, largest first
};

enum : int32_t {
    RAST_TEXFMT_ALPHA_8 = 2,
    RAST_TEXFMT_RGB_565 = 10,
    RAST_TEXFMT_ARGB_4444 = 12,
    RAST_TEXFMT_ALPHA_INTENSITY_88 = 13,
};

// Resolution codes.
enum : int32_t {
    RAST_RES_512x384 = 3,
    RAST_RES_640x480 = 7,
    RAST_RES_800x600 = 8,
    RAST_RES_1024x768 = 12,
    RAST_RES_1280x1024 = 13,
    RAST_RES_1600x1200 = 14,
};
// Width and height of a resolution code; 0 for an unknown code.
int rast_resolution_size(int32_t code, int32_t* width, int32_t* height);

// Size of the fog table.
enum : int32_t { RAST_FOG_TABLE_SIZE = 64 };

// Checks RIPLA_BOARD (the simulated board). Prints one line on standard
// error and returns 0 for an unknown or malformed setting.
int rast_check_environment();

// --- Start and stop ---------------------------------------------------------
void rastInit();
void rastSelectBoard(int32_t board);
void rastShutdown();

#if RIPLA_GEN == 2
// Hardware description: board count, then per board its type and a
// configuration whose layout depends on the type:
//   type 0 or 3: frame-buffer memory, frame-buffer revision, texture units, ...
//   type 1:      frame-buffer memory, texture units, ...
//   type 2:      one texture unit, configuration not used
enum : int32_t { RAST_MAX_BOARDS = 4, RAST_BOARD_CONFIG_WORDS = 8 };
struct RastBoard {
    int32_t type;
    int32_t config[RAST_BOARD_CONFIG_WORDS];
};
struct RastHwConfig {
    int32_t num_boards;
    RastBoard boards[RAST_MAX_BOARDS];
};
// Non-zero on success.
int32_t rastQueryHardware(RastHwConfig* out);

// Returns non-zero when the display opened.
int32_t rastOpenDisplay(OsWindow* window, int32_t resolution, int32_t refresh,
                        int32_t color_format, int32_t origin, int32_t color_buffers,
                        int32_t aux_buffers);
void rastCloseDisplay();
#else
// A context stands for one display open; after rastCloseDisplay it never
// matches a later display, and closing with it does nothing.
typedef struct RastDisplay* RastContext;
enum : int32_t {
    RAST_QUERY_STATE_SIZE = 0x06,
    RAST_QUERY_TEXTURE_UNITS = 0x13,
    RAST_STRING_HARDWARE = 0xA1,
};
// Writes the answer to a query into out (at most size bytes); returns the
// number of bytes written, 0 for an unknown query or a failed board.
int32_t rastGet(int32_t query, int32_t size, void* out);
// A static string; "" for an unknown code.
const char* rastGetString(int32_t code);

// Returns the display context, or none when the display did not open.
RastContext rastOpenDisplay(OsWindow* window, int32_t resolution, int32_t refresh,
                            int32_t color_format, int32_t origin, int32_t color_buffers,
                            int32_t aux_buffers);
void rastCloseDisplay(RastContext context);
#endif

// --- Frame --------------------------------------------------------------------
void rastBufferClear(uint32_t color, uint8_t alpha, uint32_t depth);
// Rotates the colour buffers and presents the new front buffer; interval 1
// waits for the retrace.
void rastBufferSwap(int32_t interval);

// --- Render state -------------------------------------------------------------
void rastDepthBufferMode(int32_t mode);          // 0 off, 2 w-buffer
void rastDepthBufferFunction(int32_t function);  // 0 never .. 7 always
void rastDepthMask(int32_t enable);
void rastAlphaTestFunction(int32_t function);
void rastAlphaTestReferenceValue(uint8_t value);
void rastClipWindow(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
void rastCullMode(int32_t mode);                 // 0 none, 1 drop negative area
void rastOrigin(int32_t origin);
void rastColorCombine(int32_t function, int32_t factor, int32_t local, int32_t other,
                      int32_t invert);
void rastAlphaCombine(int32_t function, int32_t factor, int32_t local, int32_t other,
                      int32_t invert);
void rastAlphaBlendFunction(int32_t rgb_src, int32_t rgb_dst, int32_t alpha_src,
                            int32_t alpha_dst);
void rastConstantColorValue(uint32_t color);
void rastTexCombine(int32_t unit, int32_t rgb_function, int32_t rgb_factor,
                    int32_t alpha_function, int32_t alpha_factor, int32_t rgb_invert,
                    int32_t alpha_invert);
void rastFogMode(int32_t mode);                  // 0 off, 2 table
void rastFogColorValue(uint32_t color);
void rastFogTable(const uint8_t table[RAST_FOG_TABLE_SIZE]);
void rastTexFilterMode(int32_t unit, int32_t min_filter, int32_t mag_filter);
void rastTexMipMapMode(int32_t unit, int32_t mode, int32_t lod_blend);
void rastTexLodBiasValue(int32_t unit, float bias);
void rastTexClampMode(int32_t unit, int32_t s_mode, int32_t t_mode);

#if RIPLA_GEN == 2
enum : uint32_t { RAST_HINT_STWHINT = 0, RAST_HINT_UNIT1_OWN_ST = 0x10 };
void rastHints(uint32_t type, uint32_t mask);

// Whole library state, a fixed-size record: every state call's values, the
// hints and the texture sources. rastSetState takes only a record written by
// rastGetState (others are ignored) and restores it exactly.
struct RastState {
    uint32_t words[256];
};
void rastGetState(RastState* out);
void rastSetState(const RastState* state);
#else
enum : int32_t {
    RAST_PARAM_XY = 0x01,
    RAST_PARAM_Q = 0x04,
    RAST_PARAM_A = 0x10,
    RAST_PARAM_RGB = 0x20,
    RAST_PARAM_ST0 = 0x40,
    RAST_PARAM_ST1 = 0x41,
};
void rastCoordinateSpace(int32_t space);  // 0 window coordinates
// Declares where a parameter sits in each vertex (byte offset 0..4096, floats):
// 0x01 x, y; 0x04 1/w; 0x20 r, g, b; 0x10 a; 0x40 unit 0 s, t; 0x41 unit 1
// s, t. Mode 1 enables, 0 disables; other codes are ignored. A parameter not
// enabled reads as 0 (1/w reads as 1), and without 0x41 unit 1 samples at
// unit 0's coordinates.
void rastVertexLayout(int32_t parameter, int32_t offset, int32_t mode);

// Whole library state into a block of rastGet(RAST_QUERY_STATE_SIZE) bytes,
// vertex layout included; rastSetState takes only a block rastGetState wrote.
void rastGetState(void* out);
void rastSetState(const void* state);
#endif

// --- Texture memory -----------------------------------------------------------
enum : int32_t { RAST_MIPMAPLEVELMASK_BOTH = 3 };
uint32_t rastTexMinAddress(int32_t unit);
uint32_t rastTexMaxAddress(int32_t unit);
uint32_t rastTexMemRequired(int32_t even_odd, const RastTexInfo* info);
// Copies the whole chain to the unit's memory at address; 0 (nothing written)
// when the range lies outside the memory or the description is invalid.
int32_t rastTexDownloadMipMap(int32_t unit, uint32_t address, int32_t even_odd,
                              const RastTexInfo* info);
void rastTexSource(int32_t unit, uint32_t address, int32_t even_odd, const RastTexInfo* info);

// --- Drawing --------------------------------------------------------------------
// Gen 2 vertices are the fixed 60-byte record (x, y, z, r, g, b, ooz, a, oow,
// then s, t, oow for unit 0 and unit 1); gen 3 vertices follow the declared layout.
// Gen 2 reads floats at x 0, y 4, r 12, g 16, b 20, a 28, oow 32, s0 36, t0 40,
// and s1 48, t1 52 only after rastHints(0, 0x10) (else unit 1 samples at unit
// 0's coordinates); z, ooz and the per-unit oow are not read.
// A primitive with an infinite or NaN x, y or oow draws nothing; a null
// vertex reference draws nothing.
void rastDrawTriangle(const void* a, const void* b, const void* c);
void rastDrawLine(const void* a, const void* b);
#if RIPLA_GEN == 3
// Strip: triangles (v0, v1, v2), (v1, v2, v3), ...; every second one is drawn
// as (v2, v1, v3) so that all keep the first one's orientation for culling.
// Polygon: one convex polygon, a fan (v0, v1, v2), (v0, v2, v3), ...
// Fewer than 3 vertices, another mode or a null reference draw nothing.
enum : int32_t { RAST_POLYGON = 3, RAST_TRIANGLE_STRIP = 4 };
void rastDrawVertexArray(int32_t mode, int32_t count, const void* const* vertices);
void rastDrawVertexArrayContiguous(int32_t mode, int32_t count, const void* first,
                                   int32_t stride);
#endif

// --- Read-back ------------------------------------------------------------------
// Copies a rectangle of RGB565 pixels, top row first, from the back buffer
// (buffer 1) or the front buffer (0). Returns 0 when the rectangle lies
// outside the display or no display is open.
// Also 0 for an empty rectangle, another buffer code, a null destination or a
// stride shorter than a row.
int32_t rastReadRegion(int32_t buffer, int32_t x, int32_t y, int32_t width, int32_t height,
                       int32_t dst_stride_bytes, void* dst);
