// wenu-draw-icons ICON_DIR RGBA_INC
// Draws the window icon (a microphone in a speech bubble, pixel art in the page's
// palette) and writes the icon set to ICON_DIR: 32x32.png, 32x32@2x.png,
// 128x128.png, 128x128@2x.png and icon.ico, and the decoded 32 x 32 RGBA pixels
// as a C array initialiser to RGBA_INC. Run by hand; the outputs are kept in the tree.
#include <brinn/glib_ptr.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

// Side of the art in cells; draw scales each cell to scale × scale pixels, so the image side is 16
// × scale.
constexpr int kSize = 16;

// k ink, p candy pink, y candy yellow, b candy blue, g glow, m moon, . clear
constexpr const char* kArt[kSize] = {
    "................",  //
    "..kkkkkkkkkkkk..",  //
    ".kmmpppppppppbk.",  //
    "kmppppgkkgpppppk",  //
    "kpppppkyykpppppk",  //
    "kpppppkyykpppppk",  //
    "kppkppkyykppkppk",  //
    "kppkppkyykppkppk",  //
    "kpppkppkkppkpppk",  //
    "kppppkkkkkkppppk",  //
    "kppppppkkppppppk",  //
    ".kppppkkkkppppk.",  //
    "..kkkpkkkkkkkk..",  //
    "....kpk.........",  //
    "....kk..........",  //
    "................",  //
};

// Returns colours packed as 0xRRGGBBAA, red in the top byte and alpha in the lowest; any other
// character, '.' included, gives 0, fully transparent.
std::uint32_t colour(char cell) {
  switch (cell) {
    case 'k':
      return 0x1a0b17ff;
    case 'p':
      return 0xff7ad9ff;
    case 'y':
      return 0xffd36eff;
    case 'b':
      return 0x6fd3ffff;
    case 'g':
      return 0xff03b4ff;
    case 'm':
      return 0xbfb5ffff;
    default:
      return 0;
  }
}

// The caller owns the returned pixbuf. Pixel (x, y) takes art cell (x / scale, y / scale): at
// scale 2, pixels 0 and 1 of a row both come from cell 0.
GdkPixbuf* draw(int scale) {
  int size = kSize * scale;
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, size, size);
  // Starts from fully transparent before each pixel is written.
  gdk_pixbuf_fill(pixbuf, 0);
  guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  // Rows are addressed through the row stride, which may be larger than size × 4.
  int stride = gdk_pixbuf_get_rowstride(pixbuf);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      std::uint32_t rgba = colour(kArt[y / scale][x / scale]);
      // Four bytes per pixel because the pixbuf was made with an alpha channel; the bytes are
      // written in R, G, B, A order.
      guchar* p = pixels + y * stride + x * 4;
      p[0] = rgba >> 24;
      p[1] = (rgba >> 16) & 0xff;
      p[2] = (rgba >> 8) & 0xff;
      p[3] = rgba & 0xff;
    }
  }
  return pixbuf;
}

// Encodes the pixbuf as PNG; returns an empty string when GdkPixbuf cannot save it.
std::string png_bytes(GdkPixbuf* pixbuf) {
  brinn::GCharPtr buffer;
  gsize size = 0;
  if (!gdk_pixbuf_save_to_buffer(pixbuf, buffer.out(), &size, "png", nullptr, nullptr))
    return {};
  return std::string(buffer.get(), size);
}

// Writes little-endian, the byte order of the ICO header fields.
void put16(std::string& out, unsigned v) {
  out += static_cast<char>(v & 0xff);
  out += static_cast<char>((v >> 8) & 0xff);
}
void put32(std::string& out, unsigned v) {
  put16(out, v & 0xffff);
  put16(out, v >> 16);
}

// An .ico holding PNG images (32 x 32 and 256 x 256).
std::string ico_bytes(const std::string& png32, const std::string& png256) {
  // Header: reserved 0, type 1 for an icon, 2 images. Each directory entry takes 16 bytes, so the
  // first image's data starts at 6 + 2 × 16 = 38 and the second at 38 plus the size of the first
  // PNG.
  std::string out;
  put16(out, 0);
  put16(out, 1);
  put16(out, 2);
  unsigned offset = 6 + 2 * 16;
  struct {
    int size;
    const std::string* png;
  } images[] = {{32, &png32}, {256, &png256}};
  for (auto& image : images) {
    // The width and height fields hold one byte each, so 256 is written as 0.
    out += static_cast<char>(image.size == 256 ? 0 : image.size);
    out += static_cast<char>(image.size == 256 ? 0 : image.size);
    out += '\0';
    out += '\0';
    // One colour plane and 32 bits per pixel.
    put16(out, 1);
    put16(out, 32);
    put32(out, static_cast<unsigned>(image.png->size()));
    put32(out, offset);
    offset += static_cast<unsigned>(image.png->size());
  }
  // Image data follows in directory order, which keeps the offsets written above correct.
  out += png32;
  out += png256;
  return out;
}

bool write(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  // The result of the flush tells whether every byte reached the file.
  return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: wenu-draw-icons ICON_DIR RGBA_INC\n");
    return 2;
  }
  // Every row must be 16 cells before drawing, because draw indexes the rows without bounds
  // checks.
  for (const char* row : kArt) {
    if (std::string(row).size() != kSize) {
      std::fprintf(stderr, "wenu-draw-icons: row \"%s\" is not %d cells\n", row, kSize);
      return 1;
    }
  }
  std::string dir = argv[1];
  struct {
    const char* name;
    int scale;
  } sizes[] = {{"32x32.png", 2}, {"32x32@2x.png", 4}, {"128x128.png", 8}, {"128x128@2x.png", 16}};
  for (auto& size : sizes) {
    auto pixbuf = brinn::GObjectPtr<GdkPixbuf>::adopt(draw(size.scale));
    bool ok = write(dir + "/" + size.name, png_bytes(pixbuf.get()));
    if (!ok) {
      std::fprintf(stderr, "wenu-draw-icons: cannot write %s\n", size.name);
      return 1;
    }
  }
  // The 32 and 256 pixel images match the two sizes ico_bytes writes into the directory.
  auto small = brinn::GObjectPtr<GdkPixbuf>::adopt(draw(2));
  auto large = brinn::GObjectPtr<GdkPixbuf>::adopt(draw(16));
  bool ok = write(dir + "/icon.ico", ico_bytes(png_bytes(small.get()), png_bytes(large.get())));
  // The large image is released early; the small one is still needed for the RGBA dump.
  large.reset();

  std::string inc = "// The 32 x 32 window icon as RGBA pixels, drawn by wenu-draw-icons.\n";
  const guchar* pixels = gdk_pixbuf_get_pixels(small.get());
  // 32 × 32 × 4 = 4096 byte values, 16 per line (four pixels), giving 256 lines; a cell holds at
  // most "255," and its NUL.
  for (int i = 0; i < 32 * 32 * 4; ++i) {
    char cell[8];
    std::snprintf(cell, sizeof cell, "%u,", pixels[i]);
    inc += cell;
    inc += (i % 16 == 15) ? "\n" : " ";
  }
  small.reset();
  // If writing the .ico failed, the RGBA file is not written; one message covers both cases.
  ok = ok && write(argv[2], inc);
  if (!ok) {
    std::fprintf(stderr, "wenu-draw-icons: cannot write the outputs\n");
    return 1;
  }
  return 0;
}
