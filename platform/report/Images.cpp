// Pictures from blob fields and layouts: BMP, PNG and JPEG.
#include <cairo.h>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <jpeglib.h>

#include "platform/report/PreparedPages.h"

namespace report {

namespace {

// Each byte is xored in and the product wraps modulo 2^64. The loop takes unsigned char so that
// bytes above 127 are not sign-extended into the high bits of h.
uint64_t Fnv1a(const std::string& s) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : s) { h ^= c; h *= 1099511628211ull; }
  return h;
}

// Reads n bytes, at most 4, lowest byte first, by walking from the last byte down: 36 00 00 00 in
// hex gives 0x36, which is 54. A read past the end of the buffer throws, so header fields need no
// length check of their own.
uint32_t Le(const std::string& b, size_t at, int n) {
  if (at + n > b.size()) throw EReportError("picture: truncated BMP data");
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
  return v;
}

uint32_t Argb(unsigned r, unsigned g, unsigned b) { return 0xFF000000u | (r << 16) | (g << 8) | b; }

// Uncompressed BMP of 1, 4, 8, 24 or 32 bits a pixel (with or without the file header).
void DecodeBmp(const std::string& b, TfrxImage& img) {
  // The 14 bytes are the BMP file header. Without it the data begins at the info header, and all
  // header offsets below count from base.
  size_t base = (b.size() >= 2 && b[0] == 'B' && b[1] == 'M') ? 14 : 0;
  uint32_t hdr = Le(b, base, 4);
  if (hdr < 12) throw EReportError("picture: bad BMP header");
  int32_t w, h;
  unsigned bpp, compression = 0, colors = 0;
  // A 12-byte header holds 16-bit sizes and is followed by 3-byte palette entries; the longer ones
  // hold 32-bit sizes and use 4-byte entries.
  if (hdr == 12) {
    w = static_cast<int16_t>(Le(b, base + 4, 2));
    h = static_cast<int16_t>(Le(b, base + 6, 2));
    bpp = Le(b, base + 10, 2);
  } else {
    w = static_cast<int32_t>(Le(b, base + 4, 4));
    h = static_cast<int32_t>(Le(b, base + 8, 4));
    bpp = Le(b, base + 14, 2);
    compression = Le(b, base + 16, 4);
    colors = hdr >= 36 ? Le(b, base + 32, 4) : 0;
  }
  bool bottomUp = h > 0;
  if (h < 0) h = -h;
  if (w <= 0 || h <= 0 || w > 30000 || h > 30000) throw EReportError("picture: bad BMP size");
  if (compression != 0 && !(compression == 3 && (bpp == 32 || bpp == 16)))
    throw EReportError("picture: compressed BMP is not supported");
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32)
    throw EReportError("picture: BMP of " + std::to_string(bpp) + " bits a pixel is not supported");
  // A 40-byte header with compression 3 is followed by three 4-byte colour masks, which have to be
  // stepped over. Longer headers hold the masks inside hdr.
  size_t palAt = base + hdr + (compression == 3 && hdr == 40 ? 12 : 0);
  unsigned palEntry = hdr == 12 ? 3 : 4;
  // A count of 0 stands for the full palette, so 4 bits a pixel gives 16 entries.
  if (bpp <= 8 && colors == 0) colors = 1u << bpp;
  std::vector<uint32_t> pal(colors);
  for (unsigned i = 0; i < colors && bpp <= 8; ++i) {
    size_t at = palAt + i * palEntry;
    pal[i] = Argb(Le(b, at + 2, 1), Le(b, at + 1, 1), Le(b, at, 1));
  }
  size_t dataAt = base ? Le(b, 10, 4) : palAt + (bpp <= 8 ? colors * palEntry : 0);
  // Rows are padded to a multiple of 4 bytes. For w = 5 at 24 bits, (120 + 31) / 32 is 4, so the
  // stride is 16: 15 bytes of pixels and 1 of padding.
  size_t stride = ((static_cast<size_t>(w) * bpp + 31) / 32) * 4;
  // This one check covers every row, so the pixel loops read without further checks.
  if (dataAt + stride * h > b.size()) throw EReportError("picture: truncated BMP data");
  img.Width = w;
  img.Height = h;
  img.Pixels.resize(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    // A positive height in the file means the bottom row is stored first. With h = 3, output row 0
    // then comes from stored row 2.
    const unsigned char* row = reinterpret_cast<const unsigned char*>(b.data()) + dataAt +
                               stride * (bottomUp ? h - 1 - y : y);
    uint32_t* out = &img.Pixels[static_cast<size_t>(y) * w];
    for (int x = 0; x < w; ++x) {
      switch (bpp) {
        // The leftmost pixel sits in the highest bit: x = 10 reads bit 5 of row[1]. An index
        // beyond the palette gives opaque black, here and in the next two cases.
        case 1: { unsigned i = (row[x / 8] >> (7 - x % 8)) & 1; out[x] = i < pal.size() ? pal[i] : 0xFF000000u; break; }
        case 4: { unsigned i = (row[x / 2] >> (x % 2 ? 0 : 4)) & 15; out[x] = i < pal.size() ? pal[i] : 0xFF000000u; break; }
        case 8: { unsigned i = row[x]; out[x] = i < pal.size() ? pal[i] : 0xFF000000u; break; }
        case 24: out[x] = Argb(row[x * 3 + 2], row[x * 3 + 1], row[x * 3]); break;
        case 32: out[x] = Argb(row[x * 4 + 2], row[x * 4 + 1], row[x * 4]); break;
      }
    }
  }
}

struct PngReader {
  const std::string* b;
  size_t at = 0;
};

// Cairo needs exactly length bytes per call, so a short remainder is an error and never a partial
// copy.
cairo_status_t ReadPng(void* closure, unsigned char* data, unsigned int length) {
  auto* r = static_cast<PngReader*>(closure);
  if (r->at + length > r->b->size()) return CAIRO_STATUS_READ_ERROR;
  memcpy(data, r->b->data() + r->at, length);
  r->at += length;
  return CAIRO_STATUS_SUCCESS;
}

void DecodePng(const std::string& b, TfrxImage& img) {
  PngReader r{&b};
  cairo_surface_t* s = cairo_image_surface_create_from_png_stream(ReadPng, &r);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    throw EReportError("picture: bad PNG data");
  }
  cairo_surface_t* argb = s;
  // A PNG without alpha may load in a format whose top byte is undefined. Painting it onto an
  // ARGB32 surface gives all pixels one layout with a real alpha value.
  if (cairo_image_surface_get_format(s) != CAIRO_FORMAT_ARGB32) {
    argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(s),
                                      cairo_image_surface_get_height(s));
    cairo_t* cr = cairo_create(argb);
    cairo_set_source_surface(cr, s, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(s);
  }
  cairo_surface_flush(argb);
  img.Width = cairo_image_surface_get_width(argb);
  img.Height = cairo_image_surface_get_height(argb);
  int stride = cairo_image_surface_get_stride(argb);
  const unsigned char* data = cairo_image_surface_get_data(argb);
  // Cairo may pad its rows, so they are copied one at a time into the tightly packed Pixels. The
  // surface owns data and must live until the copy is done.
  img.Pixels.resize(static_cast<size_t>(img.Width) * img.Height);
  for (int y = 0; y < img.Height; ++y)
    memcpy(&img.Pixels[static_cast<size_t>(y) * img.Width], data + static_cast<size_t>(y) * stride,
           static_cast<size_t>(img.Width) * 4);
  cairo_surface_destroy(argb);
}

// mgr has to stay the first member: JpegFail casts the library's pointer to it back to the whole
// struct.
struct JpegError {
  jpeg_error_mgr mgr;
  jmp_buf jump;
};

// The default handler of libjpeg ends the process, and this one must not return either, so it
// jumps back into DecodeJpeg.
void JpegFail(j_common_ptr cinfo) { longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1); }

void DecodeJpeg(const std::string& b, TfrxImage& img) {
  jpeg_decompress_struct cinfo;
  JpegError err;
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = JpegFail;
  // Declared before setjmp: a jump back must not skip their destructors.
  std::vector<unsigned char> row;
  std::vector<uint32_t> pixels;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    throw EReportError("picture: bad JPEG data");
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(b.data()), b.size());
  jpeg_read_header(&cinfo, TRUE);
  // Set between reading the header, which fills in defaults, and starting the decompressor, which
  // fixes the output format. The loop below relies on three bytes a pixel.
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  int w = static_cast<int>(cinfo.output_width), h = static_cast<int>(cinfo.output_height);
  pixels.resize(static_cast<size_t>(w) * h);
  row.resize(static_cast<size_t>(w) * cinfo.output_components);
  while (cinfo.output_scanline < cinfo.output_height) {
    unsigned char* rp = row.data();
    // Taken before the read, because jpeg_read_scanlines advances output_scanline.
    int y = static_cast<int>(cinfo.output_scanline);
    jpeg_read_scanlines(&cinfo, &rp, 1);
    for (int x = 0; x < w; ++x)
      pixels[static_cast<size_t>(y) * w + x] = Argb(row[x * 3], row[x * 3 + 1], row[x * 3 + 2]);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  img.Width = w;
  img.Height = h;
  img.Pixels = std::move(pixels);
  img.Jpeg = b;
}

}  // namespace

// Chooses the decoder by the leading bytes, not by any declared type. Empty or unknown data
// throws. The hash covers the encoded bytes, so the same picture saved in two formats normally
// gets two hashes.
std::shared_ptr<const TfrxImage> DecodeImage(const std::string& bytes) {
  auto img = std::make_shared<TfrxImage>();
  img->Hash = Fnv1a(bytes);
  auto starts = [&](const char* sig, size_t n) { return bytes.size() >= n && memcmp(bytes.data(), sig, n) == 0; };
  if (starts("\x89PNG", 4)) DecodePng(bytes, *img);
  else if (starts("\xFF\xD8", 2)) DecodeJpeg(bytes, *img);
  else if (starts("BM", 2)) DecodeBmp(bytes, *img);
  else throw EReportError("picture: not a BMP, PNG or JPEG image");
  return img;
}

}  // namespace report
