#!/usr/bin/env python3
"""Writes the seed corpora under tests/fuzz/corpus/. Found faults are added
by hand (named after what they show) and are not rewritten here."""
import math
import os
import struct

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")


def write(target, name, data):
    d = os.path.join(ROOT, target)
    os.makedirs(d, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("latin-1")
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


def mesh(columns, rows, z=0.0):
    lines = ["%d %d" % (columns, rows)]
    for r in range(rows):
        for c in range(columns):
            lines.append("%.2f %.2f %.2f" % (c * 0.1, r * 0.1, z))
    return "\n".join(lines) + "\n"


# Surface files.
H = "B-Spline Surface\n"
write("surface_file", "two_meshes", H + "2\n" + mesh(4, 4) + "text between\n\n" + mesh(5, 3, 1.0))
write("surface_file", "count_zero", H + "0\n")
write("surface_file", "count_negative", H + "-1\n")
write("surface_file", "count_huge", H + "99999999999999999999\n2 2\n")
write("surface_file", "wrong_header", "B-spline surface\n1\n" + mesh(2, 2))
write("surface_file", "no_count", H + "just text\n")
write("surface_file", "ends_in_a_mesh", H + "1\n" + mesh(4, 4)[:40])
write("surface_file", "size_too_small", H + "1\n1 5\n0 0 0\n")
write("surface_file", "size_huge", H + "1\n2147483647 2147483647\n1 2 3\n")
write("surface_file", "size_overflows_index", H + "1\n65536 65536\n1 2 3\n")
write("surface_file", "long_line", H + "1\n" + "7" * 300 + " 2\n2 2\n" + "1 2 3\n" * 4)
write("surface_file", "odd_numbers", H + "1\n2 2\nnan inf 1e39\n-0 0x1p3 1e-45\n1 2 3 4\n+5 -6 .7\n")

# The same target reads each input as a .bpt and as an OBJ file too.
def bpt_patch(c0, r0, turn=0):
    grid = [[(c0 + j, r0 + i, (c0 + j) * (r0 + i) % 3) for j in range(4)] for i in range(4)]
    for _ in range(turn):
        grid = [[grid[3 - j][i] for j in range(4)] for i in range(4)]
    return "3 3\n" + "".join("%g %g %g\n" % p for row in grid for p in row)


write("surface_file", "bpt_sheet", "4\n" + bpt_patch(0, 0) + bpt_patch(3, 0, 1) + bpt_patch(0, 3, 2) +
      bpt_patch(3, 3, 3))
write("surface_file", "bpt_bad_degree", "1\n2 3\n" + "0 0 0\n" * 12)
obj_v = "".join("v %d %d %d\n" % (c, r, (c * r) % 4) for r in range(4) for c in range(7))
write("surface_file", "obj_two_segments", "# sheet\n" + obj_v + "cstype bezier\ndeg 3 3\nsurf 0 2 0 1" +
      "".join(" -%d" % k for k in range(28, 0, -1)) + "\nparm u 0 1 2\nparm v 0 1\nend\nf 1 2 3\n")
write("surface_file", "obj_mixed", obj_v + "cstype bezier\ndeg 3 3\nsurf 0 1 0 1" +
      "".join(" %d" % k for k in range(1, 17)) + "\nend\ncstype bspline\nsurf 0 1 0 1 \\\n" +
      "".join(" %d/1" % k for k in range(1, 29)) + "\nparm u 0 1 2 3 4 5 6 7 8 9 10\nparm v 0 1 2 3 4 5 6 7\nend\n")

# TGA files, after three bytes: format selector, alpha, extra levels.
def tga(width, height, depth, pixels, image_type=2, map_type=0, map_length=0, map_bits=0,
        colour_map=b""):
    header = struct.pack("<BBBHHBHHHHBB", 0, map_type, image_type, 0, map_length, map_bits,
                         0, 0, width, height, depth, 0)
    return header + colour_map + pixels


write("tga_texture", "rgb24_4x4", bytes([0, 200, 2]) + tga(4, 4, 24, bytes(range(48))))
write("tga_texture", "rgba32_8x2", bytes([1, 0, 1]) + tga(8, 2, 32, bytes(range(64))))
write("tga_texture", "rgb16_2x2", bytes([2, 9, 1]) + tga(2, 2, 16, bytes(range(8))))
write("tga_texture", "mapped8_4x4", bytes([0, 1, 2]) +
      tga(4, 4, 8, bytes([0, 1, 2, 3] * 4), image_type=1, map_type=1, map_length=4, map_bits=24,
          colour_map=bytes(range(12))))
write("tga_texture", "mapped8_index_past_map", bytes([0, 1, 0]) +
      tga(2, 2, 8, bytes([0, 1, 2, 9]), image_type=1, map_type=1, map_length=4, map_bits=24,
          colour_map=bytes(range(12))))
write("tga_texture", "run_length", bytes([0, 0, 0]) + tga(2, 2, 24, bytes(12), image_type=10))
write("tga_texture", "not_power_of_two", bytes([0, 0, 0]) + tga(3, 4, 24, bytes(36)))
write("tga_texture", "aspect_16_to_1", bytes([0, 0, 0]) + tga(16, 1, 24, bytes(48)))
write("tga_texture", "too_many_levels", bytes([0, 0, 3]) + tga(4, 4, 24, bytes(48)))
write("tga_texture", "short_pixels", bytes([0, 0, 0]) + tga(4, 4, 24, bytes(47)))
write("tga_texture", "short_header", bytes([0, 0, 0]) + bytes(17))
write("tga_texture", "side_512", bytes([0, 0, 0]) + tga(512, 512, 24, bytes(30)))

# Input scripts.
write("input_script", "every_verb",
      "# comment\n\nframes 50\nkeydown Shift\nkey a\nkeyup SHIFT\nkey 0xff\nmove -32768 32767\n"
      "press left 10 20\nrelease RIGHT 10 20\nanswer cancel\nanswer OK\nkey Plus\nclose\n")
write("input_script", "bad_key", "frames 1\nkey Tab\n")
write("input_script", "coordinate_too_big", "move 32768 0\n")
write("input_script", "frames_negative", "frames -1\n")
write("input_script", "tabs_and_crlf", "\tframes\t2\r\nkey Escape\r\n")
write("input_script", "code_zero", "key 0x0\n")
write("input_script", "huge_number", "frames 99999999999999999999999999\n")

# Console text, after two bytes: columns - 1 and rows - 1 (modulo 100 and 50).
write("console_print", "wrap_and_scroll", bytes([9, 1]) + b"hello\nworld, a line longer than ten\rX")
write("console_print", "one_cell", bytes([0, 0]) + b"ab\n\ncd\x00e\x00\x00")
write("console_print", "high_bytes", bytes([79, 24]) + bytes(range(1, 256)))
write("console_print", "longer_than_buffer", bytes([39, 9]) + b"z" * 1500)


# Clipper: mode byte (bit 0: line), screen byte (low bits: size, 0x10: near 0.01),
# then 13 floats a vertex (x y z oow r g b a s0 t0 s1 t1 w).
def vert(x, y, z, w, s=0.0):
    oow = 1.0 / w if w != 0 else math.inf
    return struct.pack("<13f", x, y, z, oow, 255, 128, 0, 255, s * oow, s * oow, 0, 0, w)


write("clip", "triangle_inside", bytes([0, 0]) + vert(10, 10, 5, 2) + vert(600, 20, 9, 3) + vert(300, 400, 7, 2))
write("clip", "triangle_all_planes", bytes([0, 0]) + vert(-1000, -1000, 0.5, 1) + vert(5000, 0, 1e6, 50) +
      vert(0, 9000, 100, 10))
write("clip", "triangle_behind_eye", bytes([0, 0x10]) + vert(100, 100, 10, -1) + vert(200, 100, 10, 4) +
      vert(150, 300, 10, 4))
write("clip", "triangle_w_zero", bytes([0, 0]) + vert(100, 100, 10, 0) + vert(200, 100, 10, 4) +
      vert(150, 300, 10, -4))
write("clip", "triangle_nan_inf", bytes([0, 1]) + vert(math.nan, 100, 10, 1) + vert(math.inf, 100, 10, 4) +
      vert(150, -math.inf, 10, 4))
write("clip", "triangle_huge_tiny", bytes([0, 2]) + vert(3e38, -3e38, 1e-45, 1e-38) + vert(1e-40, 5, 3e38, 1e30) +
      vert(-1e20, 1e20, 10, 4))
write("clip", "line_crossing_near", bytes([1, 0]) + vert(100, 100, 0.5, -2) + vert(200, 300, 10, 4))
write("clip", "line_behind_eye", bytes([1, 0]) + vert(100, 100, 10, -2) + vert(200, 300, 10, -0.0))
write("clip", "line_on_bounds", bytes([1, 3]) + vert(0, 0, 1, 1) + vert(1, 1, 65535, 1))


# Rasterizer: four 32-bit clip window values, then operations (see rast_draw_fuzz.cpp).
def rv(x, y, oow=1.0, s=0.0, t=0.0):
    # The same 64 bytes read as either generation's record.
    return struct.pack("<16f", x, y, 0.5, 200, 100, 50, 0, 255, oow, s, t, 0, s, t, 0, 0)


whole = struct.pack("<4i", 0, 0, 512, 384)
part = struct.pack("<4i", 100, 50, 300, 200)
write("rast", "triangle", whole + bytes([3]) + rv(10, 10) + rv(500, 20) + rv(200, 380))
write("rast", "triangle_clip_window", part + bytes([3]) + rv(-100, -100) + rv(900, 20) + rv(200, 900))
write("rast", "line", part + bytes([5]) + rv(-1e9, 3) + rv(1e9, 300))
write("rast", "huge_and_nan", whole + bytes([3]) + rv(3e38, -3e38) + rv(math.nan, 5) + rv(1e-40, 1e30, 1e-30) +
      bytes([5]) + rv(math.inf, 0) + rv(0, 0))
write("rast", "textured_fog_depth", part +
      bytes([0, 19, 1, 0, 0, 2, 1, 4, 11, 1, 0]) +          # texture: unit 0, address 0, lod codes, format 10
      bytes([0, 0, 3]) + bytes([0, 12, 3]) + bytes([0, 7, 2, 2, 2, 2, 1]) +  # depth 2, fog 2, combine
      bytes([3]) + rv(0, 0, 1e-6, 1e9, -1e9) + rv(511, 0, 1.0, 255, 0) + rv(0, 383, 1e6, 0, 255))
write("rast", "vertex_array", whole + bytes([6, 4, 6]) + rv(10, 10) + rv(100, 10) + rv(10, 100) +
      rv(100, 100) + rv(300, 300) + bytes([1]) +
      bytes([7, 3, 9]) + rv(5, 5) * 8 + bytes([0]))
write("rast", "vertex_layout_far", whole + bytes([1, 21, 6, 0xff, 1, 2]) + bytes([3]) + rv(1, 1) + rv(50, 1) + rv(1, 50))
