// The painter: each object type drawn with cairo at its place inside its parent, clipped to its parent's area, then every pixel reduced to the VT's colours.
#include "sim/vt/render/vtRender.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

#include "sim/vt/pool/vtPicture.h"
#include "sim/vt/render/vtPalette.h"
#include "sim/vt/render/vtText.h"

namespace SimVt {

namespace {

constexpr int kGap = 4;             // the frame around and between the parts of the picture
constexpr uint32_t kFrame = 0x404040;
constexpr int kButtonBorder = 3;
constexpr int kMaxDepth = 32;       // nesting beyond this is not drawn (pools may point in circles)
constexpr double kPi = 3.14159265358979323846;
const char* const kFontFamily = "DejaVu Sans Mono";

struct TLine {
  bool draw = false;
  uint8_t colour = 0;
  int width = 0;
  uint16_t art = 0xFFFF;
};

struct TFill {
  uint8_t type = 0;  // 0 none, 1 line colour, 2 fill colour, 3 pattern
  uint8_t colour = 0;
  uint16_t pattern = 0xFFFF;
};

struct TFont {
  uint8_t colour = 0;
  uint8_t size = 0;
  uint8_t type = 0;
  uint8_t style = 0;
};

// The font fitted to a cell: its height in cairo units, a horizontal stretch that lets the glyphs
// fill the cell's width as a VT's own font would, the glyph advance and the baseline.
struct TFitted {
  double size = 1;
  double stretch = 1;
  double advance = 0.6;
  double baseline = 0.8;
};

class TPainter {
public:
  TPainter(const TObjectPool& pool, const TScreen& screen, const TShownState& shown, cairo_t* cr, TVtColours& colours)
      : pool_(pool), screen_(screen), shown_(shown), cr_(cr), colours_(colours) {}

  void fillArea(double x, double y, double w, double h, uint8_t colour) {
    setColour(colour);
    cairo_rectangle(cr_, x, y, w, h);
    cairo_fill(cr_);
  }

  // An object drawn with its top-left corner at x, y.
  void draw(uint16_t id, double x, double y) {
    const TPoolObject* o = pool_.find(id);
    if (o == nullptr || depth_ >= kMaxDepth) return;
    if (std::find(path_.begin(), path_.end(), id) != path_.end()) return;
    path_.push_back(id);
    ++depth_;
    cairo_save(cr_);
    drawObject(*o, x, y);
    cairo_restore(cr_);
    --depth_;
    path_.pop_back();
    if (id == shown_.selectedInput) frame(*o, x, y);
  }

  // The children of a parent whose area starts at x, y.
  void children(const TPoolObject& o, double x, double y) {
    for (uint32_t i = 0; i < o.listCount("children"); ++i) {
      const uint8_t* e = o.element("children", i);
      draw(readU16(e), x + static_cast<int16_t>(readU16(e + 2)), y + static_cast<int16_t>(readU16(e + 4)));
    }
  }

  void clip(double x, double y, double w, double h) {
    cairo_rectangle(cr_, x, y, w, h);
    cairo_clip(cr_);
  }

  // A key in its soft-key slot (an object pointer may stand for it).
  void drawKey(uint16_t id, double x, double y, double w, double h) {
    const TPoolObject* o = pool_.find(id);
    for (int hops = 0; o != nullptr && o->type() == ObjType::ObjectPointer && hops < kMaxDepth; ++hops)
      o = pool_.find(static_cast<uint16_t>(o->get("value", 0xFFFF)));
    if (o == nullptr || o->type() != ObjType::Key) return;
    cairo_save(cr_);
    clip(x, y, w, h);
    fillArea(x, y, w, h, static_cast<uint8_t>(o->get("background")));
    path_.push_back(id);
    children(*o, x, y);
    path_.pop_back();
    if (o->id() == shown_.pressed) pressedFrame(x, y, w, h);
    cairo_restore(cr_);
    if (o->id() == shown_.selectedInput) frame(*o, x, y, w, h);
  }

private:
  void setColour(uint8_t index) {
    const uint32_t c = colours_.rgb(index);
    cairo_set_source_rgb(cr_, (c >> 16 & 0xFF) / 255.0, (c >> 8 & 0xFF) / 255.0, (c & 0xFF) / 255.0);
  }

  const TPoolObject* ofType(uint16_t id, uint8_t type) const {
    const TPoolObject* o = pool_.find(id);
    return o != nullptr && o->type() == type ? o : nullptr;
  }

  TLine lineOf(uint16_t id) const {
    TLine l;
    if (const TPoolObject* o = ofType(id, ObjType::LineAttributes)) {
      l = {false, static_cast<uint8_t>(o->get("line colour")), static_cast<int>(o->get("line width")),
           static_cast<uint16_t>(o->get("line art"))};
      l.draw = l.width > 0 && l.art != 0;
    }
    return l;
  }

  TFill fillOf(uint16_t id) const {
    const TPoolObject* o = ofType(id, ObjType::FillAttributes);
    if (o == nullptr) return TFill();
    return {static_cast<uint8_t>(o->get("fill type")), static_cast<uint8_t>(o->get("fill colour")),
            static_cast<uint16_t>(o->get("fill pattern"))};
  }

  TFont fontOf(uint16_t id) const {
    const TPoolObject* o = ofType(id, ObjType::FontAttributes);
    if (o == nullptr) return TFont();
    return {static_cast<uint8_t>(o->get("font colour")), static_cast<uint8_t>(o->get("font size")),
            static_cast<uint8_t>(o->get("font type")), static_cast<uint8_t>(o->get("font style"))};
  }

  // The line's pattern: each bit one line width long, the most significant bit first.
  void applyLine(const TLine& l) {
    setColour(l.colour);
    cairo_set_line_width(cr_, l.width);
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
    if (l.art == 0xFFFF) {
      cairo_set_dash(cr_, nullptr, 0, 0);
      return;
    }
    // Runs of equal bits as cairo's on/off lengths, which start with an "on" run.
    std::vector<double> dashes;
    bool on = true;
    for (int bit = 15; bit >= 0; --bit) {
      const bool set = (l.art >> bit & 1) != 0;
      if (dashes.empty() || set != on) {
        if (dashes.empty() && !set) dashes.push_back(0.0);
        dashes.push_back(0.0);
        on = set;
      }
      dashes.back() += l.width;
    }
    if (dashes.size() % 2 != 0) dashes.push_back(0.0);
    cairo_set_dash(cr_, dashes.data(), static_cast<int>(dashes.size()), 0);
  }

  // Fills the current path by the fill attributes (keeps the path).
  void applyFill(const TFill& f, const TLine& l, double x, double y) {
    if (f.type == 1) {
      setColour(l.colour);
      cairo_fill_preserve(cr_);
    } else if (f.type == 2) {
      setColour(f.colour);
      cairo_fill_preserve(cr_);
    } else if (f.type == 3) {
      cairo_surface_t* tile = pictureSurface(f.pattern, nullptr, nullptr);
      if (tile == nullptr) {
        setColour(f.colour);
        cairo_fill_preserve(cr_);
        return;
      }
      cairo_pattern_t* p = cairo_pattern_create_for_surface(tile);
      cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
      cairo_pattern_set_filter(p, CAIRO_FILTER_NEAREST);
      cairo_matrix_t m;
      cairo_matrix_init_translate(&m, -x, -y);
      cairo_pattern_set_matrix(p, &m);
      cairo_set_source(cr_, p);
      cairo_fill_preserve(cr_);
      cairo_pattern_destroy(p);
      cairo_surface_destroy(tile);
    }
  }

  uint32_t numberValue(const TPoolObject& o) const {
    const TPoolObject* v = pool_.find(static_cast<uint16_t>(o.get("variable", 0xFFFF)));
    if (v != nullptr && v->type() == ObjType::NumberVariable) return v->get("value");
    return o.get("value");
  }

  uint32_t targetValue(const TPoolObject& o) const {
    const TPoolObject* v = pool_.find(static_cast<uint16_t>(o.get("target variable", 0xFFFF)));
    if (v != nullptr && v->type() == ObjType::NumberVariable) return v->get("value");
    return o.get("target value");
  }

  std::string stringValue(const TPoolObject& o) const {
    const TPoolObject* v = pool_.find(static_cast<uint16_t>(o.get("variable", 0xFFFF)));
    if (v != nullptr && v->type() == ObjType::StringVariable) return v->bytesOf("value");
    return o.bytesOf("value");
  }

  TFitted fitted(const TFontCell& cell, bool bold, bool italic) {
    const int key = cell.width << 12 | cell.height << 2 | (bold ? 1 : 0) | (italic ? 2 : 0);
    const auto it = fitted_.find(key);
    if (it != fitted_.end()) return it->second;
    selectFont(bold, italic, 100);
    cairo_font_extents_t fe;
    cairo_font_extents(cr_, &fe);
    cairo_text_extents_t te;
    cairo_text_extents(cr_, "M", &te);
    const double advance = te.x_advance / 100, ascent = fe.ascent / 100, descent = fe.descent / 100;
    TFitted f;
    f.size = cell.height / (ascent + descent);
    f.stretch = std::min(1.5, 0.92 * cell.width / (advance * f.size));
    f.advance = advance * f.size * f.stretch;
    f.baseline = ascent * f.size;
    fitted_[key] = f;
    return f;
  }

  void selectFont(bool bold, bool italic, double size, double stretch = 1) {
    cairo_select_font_face(cr_, kFontFamily, italic ? CAIRO_FONT_SLANT_OBLIQUE : CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_matrix_t m;
    cairo_matrix_init_scale(&m, size * stretch, size);
    cairo_set_font_matrix(cr_, &m);
  }

  // A text in a field: lines broken to the field, justified, each character in its font cell.
  void text(const std::u32string& value, double x, double y, double w, double h, const TFont& font, uint8_t justification,
            bool wrap, bool wrapOnHyphen, uint8_t background) {
    const TFontCell cell = fontCell(font.size);
    const bool bold = font.style & 0x01, crossed = font.style & 0x02, underlined = font.style & 0x04,
               italic = font.style & 0x08, inverted = font.style & 0x10;
    const int perLine = static_cast<int>(w) / cell.width;
    std::vector<std::u32string> lines = breakLines(value, perLine, wrap, wrapOnHyphen);
    const int horizontal = justification & 3;
    const int vertical = screen_.version >= 4 ? justification >> 2 & 3 : 0;
    if (horizontal != 0)
      for (std::u32string& l : lines)
        while (!l.empty() && l.back() == ' ') l.pop_back();
    const double total = static_cast<double>(lines.size()) * cell.height;
    double top = y;
    if (vertical == 1) top = y + std::floor((h - total) / 2);
    if (vertical == 2) top = y + h - total;
    const TFitted fit = fitted(cell, bold, italic);
    selectFont(bold, italic, fit.size, fit.stretch);
    for (size_t li = 0; li < lines.size(); ++li) {
      const std::u32string& line = lines[li];
      const double lineWidth = static_cast<double>(line.size()) * cell.width;
      double left = x;
      if (horizontal == 1) left = x + std::floor((w - lineWidth) / 2);
      if (horizontal == 2) left = x + w - lineWidth;
      const double cellTop = top + static_cast<double>(li) * cell.height;
      if (inverted && !line.empty()) fillArea(left, cellTop, lineWidth, cell.height, font.colour);
      setColour(inverted ? background : font.colour);
      for (size_t ci = 0; ci < line.size(); ++ci) {
        if (line[ci] == ' ') continue;
        cairo_move_to(cr_, left + static_cast<double>(ci) * cell.width + (cell.width - fit.advance) / 2,
                      cellTop + fit.baseline);
        cairo_show_text(cr_, toUtf8(std::u32string(1, line[ci])).c_str());
      }
      const double thickness = std::max(1.0, std::floor(cell.height / 12.0));
      if (underlined && !line.empty()) {
        cairo_rectangle(cr_, left, cellTop + cell.height - thickness, lineWidth, thickness);
        cairo_fill(cr_);
      }
      if (crossed && !line.empty()) {
        cairo_rectangle(cr_, left, cellTop + std::floor(cell.height / 2.0), lineWidth, thickness);
        cairo_fill(cr_);
      }
    }
  }

  // A Picture Graphic as a surface of its actual size (transparent where it asks); null when its
  // data does not decode.
  cairo_surface_t* pictureSurface(uint16_t id, int* widthOut, int* heightOut) {
    const TPoolObject* o = pool_.find(id);
    if (o == nullptr || o->type() != ObjType::PictureGraphic) return nullptr;
    TPicturePixels px;
    if (!decodePicture(*o, px, nullptr, 4u * 1024u * 1024u) || px.width == 0 || px.height == 0) return nullptr;
    const bool transparent = (o->get("options") & 0x01) != 0;
    const uint8_t transparency = static_cast<uint8_t>(o->get("transparency colour"));
    cairo_surface_t* s =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(px.width), static_cast<int>(px.height));
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (uint32_t row = 0; row < px.height; ++row) {
      auto* line = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(row) * static_cast<size_t>(stride));
      for (uint32_t col = 0; col < px.width; ++col) {
        const uint8_t index = px.index[static_cast<size_t>(row) * px.width + col];
        line[col] = transparent && index == transparency ? 0 : 0xFF000000u | colours_.rgb(index);
      }
    }
    cairo_surface_mark_dirty(s);
    if (widthOut) *widthOut = static_cast<int>(px.width);
    if (heightOut) *heightOut = static_cast<int>(px.height);
    return s;
  }

  void frame(const TPoolObject& o, double x, double y, double w = -1, double h = -1) {
    if (w < 0) w = o.get("width");
    if (h < 0) h = o.has("height") ? o.get("height") : w;
    const double t = shown_.inputOpen ? 4 : 2;
    cairo_save(cr_);
    cairo_reset_clip(cr_);
    setColour(12);
    cairo_set_dash(cr_, nullptr, 0, 0);
    cairo_set_line_width(cr_, t);
    cairo_rectangle(cr_, x - t / 2, y - t / 2, w + t, h + t);
    cairo_stroke(cr_);
    cairo_restore(cr_);
  }

  void pressedFrame(double x, double y, double w, double h) {
    setColour(0);
    cairo_set_dash(cr_, nullptr, 0, 0);
    cairo_set_line_width(cr_, 2);
    cairo_rectangle(cr_, x + 1, y + 1, w - 2, h - 2);
    cairo_stroke(cr_);
  }

  void drawObject(const TPoolObject& o, double x, double y) {
    switch (o.type()) {
      case ObjType::Container:
        if (o.get("hidden") != 0) return;
        clip(x, y, o.get("width"), o.get("height"));
        children(o, x, y);
        return;
      case ObjType::Button: return button(o, x, y);
      case ObjType::InputBoolean: return inputBoolean(o, x, y);
      case ObjType::InputString:
      case ObjType::OutputString: return stringField(o, x, y);
      case ObjType::InputNumber:
      case ObjType::OutputNumber: return numberField(o, x, y);
      case ObjType::InputList:
      case ObjType::OutputList: return listField(o, x, y);
      case ObjType::OutputLine: return line(o, x, y);
      case ObjType::OutputRectangle: return rectangle(o, x, y);
      case ObjType::OutputEllipse: return ellipse(o, x, y);
      case ObjType::OutputPolygon: return polygon(o, x, y);
      case ObjType::OutputMeter: return meter(o, x, y);
      case ObjType::LinearBarGraph: return linearBar(o, x, y);
      case ObjType::ArchedBarGraph: return archedBar(o, x, y);
      case ObjType::PictureGraphic: return picture(o, x, y);
      case ObjType::ObjectPointer: return draw(static_cast<uint16_t>(o.get("value", 0xFFFF)), x, y);
      case ObjType::Key: return drawKey(o.id(), x, y, screen_.softKeyWidth, screen_.softKeyHeight);
      case ObjType::GraphicsContext:
        if ((o.get("options") & 0x01) == 0)
          fillArea(x, y, o.get("viewport width"), o.get("viewport height"), static_cast<uint8_t>(o.get("background")));
        return;
      default: return;  // not drawn
    }
  }

  void button(const TPoolObject& o, double x, double y) {
    const double w = o.get("width"), h = o.get("height");
    const uint32_t options = screen_.version >= 4 ? o.get("options") : o.get("options") & 0x03;
    const bool pressed = o.id() == shown_.pressed || (options & 0x03) == 0x03;
    const bool border = (options & 0x24) == 0;
    clip(x, y, w, h);
    if ((options & 0x08) == 0) fillArea(x, y, w, h, static_cast<uint8_t>(o.get("background")));
    double inner = 0;
    if (border) {
      inner = kButtonBorder;
      setColour(static_cast<uint8_t>(o.get("border colour")));
      cairo_set_line_width(cr_, kButtonBorder);
      cairo_rectangle(cr_, x + kButtonBorder / 2.0, y + kButtonBorder / 2.0, w - kButtonBorder, h - kButtonBorder);
      cairo_stroke(cr_);
    }
    if (pressed) pressedFrame(x + inner, y + inner, w - 2 * inner, h - 2 * inner);
    const double shift = pressed ? 1 : 0;
    clip(x + inner, y + inner, w - 2 * inner, h - 2 * inner);
    children(o, x + inner + shift, y + inner + shift);
  }

  void inputBoolean(const TPoolObject& o, double x, double y) {
    const double w = o.get("width");
    const TFont font = fontOf(static_cast<uint16_t>(o.get("foreground", 0xFFFF)));
    fillArea(x, y, w, w, static_cast<uint8_t>(o.get("background")));
    setColour(font.colour);
    cairo_set_line_width(cr_, 1);
    cairo_rectangle(cr_, x + 0.5, y + 0.5, w - 1, w - 1);
    cairo_stroke(cr_);
    if (numberValue(o) != 0) {
      const double t = std::max(1.0, std::floor(w / 8));
      cairo_set_line_width(cr_, t);
      cairo_move_to(cr_, x + w * 0.2, y + w * 0.5);
      cairo_line_to(cr_, x + w * 0.4, y + w * 0.75);
      cairo_line_to(cr_, x + w * 0.8, y + w * 0.25);
      cairo_stroke(cr_);
    }
  }

  void stringField(const TPoolObject& o, double x, double y) {
    const double w = o.get("width"), h = o.get("height");
    const uint32_t options = o.get("options");
    const uint8_t background = static_cast<uint8_t>(o.get("background"));
    clip(x, y, w, h);
    if ((options & 0x01) == 0) fillArea(x, y, w, h, background);
    const TFont font = fontOf(static_cast<uint16_t>(o.get("font attributes", 0xFFFF)));
    text(decodeText(stringValue(o), font.type), x, y, w, h, font, static_cast<uint8_t>(o.get("justification")),
         (options & 0x02) != 0, screen_.version >= 4 && (options & 0x04) != 0, background);
  }

  void numberField(const TPoolObject& o, double x, double y) {
    const double w = o.get("width"), h = o.get("height");
    const uint32_t options = o.get("options");
    const uint8_t background = static_cast<uint8_t>(o.get("background"));
    clip(x, y, w, h);
    if ((options & 0x01) == 0) fillArea(x, y, w, h, background);
    const TFont font = fontOf(static_cast<uint16_t>(o.get("font attributes", 0xFFFF)));
    TNumberFormat f;
    f.offset = static_cast<int32_t>(o.getSigned("offset"));
    f.scale = o.getFloat("scale", 1);
    f.decimals = static_cast<uint8_t>(o.get("decimals"));
    f.format = static_cast<uint8_t>(o.get("format"));
    f.options = static_cast<uint8_t>(screen_.version >= 4 ? options : options & 0x07);
    f.fieldChars = static_cast<int>(w) / fontCell(font.size).width;
    f.decimalSymbol = screen_.decimalSymbol;
    const std::string shown = formatNumber(numberValue(o), f);
    text(decodeText(shown, 0), x, y, w, h, font, static_cast<uint8_t>(o.get("justification")), false, false,
         background);
  }

  void listField(const TPoolObject& o, double x, double y) {
    const double w = o.get("width"), h = o.get("height");
    const uint32_t index = numberValue(o);
    if (index >= o.listCount("list items")) return;
    clip(x, y, w, h);
    draw(readU16(o.element("list items", index)), x, y);
  }

  void line(const TPoolObject& o, double x, double y) {
    const TLine l = lineOf(static_cast<uint16_t>(o.get("line attributes", 0xFFFF)));
    if (!l.draw) return;
    const double w = o.get("width"), h = o.get("height");
    const double half = l.width / 2.0;
    applyLine(l);
    // From the top-left to the bottom-right corner (direction 0) or bottom-left to top-right.
    const double x0 = x + half, x1 = x + std::max(w, 1.0) - half;
    const double yTop = y + half, yBottom = y + std::max(h, 1.0) - half;
    if (o.get("line direction") == 0) {
      cairo_move_to(cr_, x0, yTop);
      cairo_line_to(cr_, x1, yBottom);
    } else {
      cairo_move_to(cr_, x0, yBottom);
      cairo_line_to(cr_, x1, yTop);
    }
    if (x1 <= x0 && yBottom <= yTop) {  // a point
      cairo_new_path(cr_);
      setColour(l.colour);
      cairo_rectangle(cr_, x, y, l.width, l.width);
      cairo_fill(cr_);
      return;
    }
    cairo_stroke(cr_);
  }

  void rectangle(const TPoolObject& o, double x, double y) {
    const double w = o.get("width"), h = o.get("height");
    const TLine l = lineOf(static_cast<uint16_t>(o.get("line attributes", 0xFFFF)));
    const TFill f = fillOf(static_cast<uint16_t>(o.get("fill attributes", 0xFFFF)));
    clip(x, y, w, h);
    cairo_rectangle(cr_, x, y, w, h);
    applyFill(f, l, x, y);
    cairo_new_path(cr_);
    if (!l.draw) return;
    const uint32_t suppress = o.get("line suppression");
    const double half = l.width / 2.0;
    applyLine(l);
    if ((suppress & 1) == 0) side(x, y + half, x + w, y + half);                 // top
    if ((suppress & 2) == 0) side(x + w - half, y, x + w - half, y + h);         // right
    if ((suppress & 4) == 0) side(x + w, y + h - half, x, y + h - half);         // bottom
    if ((suppress & 8) == 0) side(x + half, y + h, x + half, y);                 // left
  }

  void side(double x0, double y0, double x1, double y1) {
    cairo_move_to(cr_, x0, y0);
    cairo_line_to(cr_, x1, y1);
    cairo_stroke(cr_);
  }

  // An ellipse path inside the box, inset by the line's half width; angles in the pool's 2-degree
  // steps counter-clockwise from 3 o'clock.
  void ellipsePath(double cx, double cy, double rx, double ry, double startDeg, double endDeg, int kind) {
    // An arc starts with a segment from the current point, which a text leaves at its end.
    cairo_new_path(cr_);
    cairo_save(cr_);
    cairo_translate(cr_, cx, cy);
    cairo_scale(cr_, std::max(rx, 0.5), std::max(ry, 0.5));
    if (kind == 0) {
      cairo_arc(cr_, 0, 0, 1, 0, 2 * kPi);
      cairo_close_path(cr_);
    } else {
      double span = std::fmod(endDeg - startDeg + 360.0, 360.0);
      if (span == 0) span = 360;
      if (kind == 3) cairo_move_to(cr_, 0, 0);
      cairo_arc_negative(cr_, 0, 0, 1, -startDeg * kPi / 180, -(startDeg + span) * kPi / 180);
      if (kind >= 2) cairo_close_path(cr_);
    }
    cairo_restore(cr_);
  }

  void ellipse(const TPoolObject& o, double x, double y) {
    const double w = o.get("width"), h = o.get("height");
    const TLine l = lineOf(static_cast<uint16_t>(o.get("line attributes", 0xFFFF)));
    const TFill f = fillOf(static_cast<uint16_t>(o.get("fill attributes", 0xFFFF)));
    const int kind = static_cast<int>(o.get("ellipse type"));
    const double inset = l.draw ? l.width / 2.0 : 0;
    ellipsePath(x + w / 2, y + h / 2, w / 2 - inset, h / 2 - inset, o.get("start angle") * 2.0, o.get("end angle") * 2.0,
                kind);
    if (kind != 1) applyFill(f, l, x, y);
    if (l.draw) {
      applyLine(l);
      cairo_stroke(cr_);
    }
    cairo_new_path(cr_);
  }

  void polygon(const TPoolObject& o, double x, double y) {
    const TLine l = lineOf(static_cast<uint16_t>(o.get("line attributes", 0xFFFF)));
    const TFill f = fillOf(static_cast<uint16_t>(o.get("fill attributes", 0xFFFF)));
    const uint32_t points = o.listCount("point list");
    if (points < 2) return;
    const uint32_t kind = o.get("polygon type");
    for (uint32_t i = 0; i < points; ++i) {
      const uint8_t* p = o.element("point list", i);
      const double px = x + static_cast<int16_t>(readU16(p)) + 0.5, py = y + static_cast<int16_t>(readU16(p + 2)) + 0.5;
      if (i == 0) cairo_move_to(cr_, px, py);
      else cairo_line_to(cr_, px, py);
    }
    if (kind != 3) {
      cairo_close_path(cr_);
      cairo_set_fill_rule(cr_, kind == 2 ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
      applyFill(f, l, x, y);
    }
    if (l.draw) {
      applyLine(l);
      cairo_stroke(cr_);
    }
    cairo_new_path(cr_);
  }

  // The angle (degrees, counter-clockwise from 3 o'clock) of a fraction of the way from start to
  // end in the deflection direction.
  static double sweep(double startDeg, double endDeg, bool clockwise, double fraction) {
    double span = clockwise ? std::fmod(startDeg - endDeg + 360.0, 360.0) : std::fmod(endDeg - startDeg + 360.0, 360.0);
    if (span == 0) span = 360;
    return clockwise ? startDeg - span * fraction : startDeg + span * fraction;
  }
  static double fractionOf(uint32_t value, uint32_t min, uint32_t max) {
    if (max <= min) return 0;
    const double v = std::min<double>(std::max<double>(value, min), max);
    return (v - min) / (max - min);
  }
  void ray(double cx, double cy, double r0, double r1, double deg) {
    const double a = deg * kPi / 180;
    cairo_move_to(cr_, cx + r0 * std::cos(a), cy - r0 * std::sin(a));
    cairo_line_to(cr_, cx + r1 * std::cos(a), cy - r1 * std::sin(a));
    cairo_stroke(cr_);
  }
  void arcBetween(double cx, double cy, double r, double fromDeg, double toDeg, bool clockwise) {
    // cairo's y axis points down: counter-clockwise on the screen is the negative direction.
    if (clockwise) cairo_arc(cr_, cx, cy, r, -fromDeg * kPi / 180, -toDeg * kPi / 180);
    else cairo_arc_negative(cr_, cx, cy, r, -fromDeg * kPi / 180, -toDeg * kPi / 180);
  }

  void meter(const TPoolObject& o, double x, double y) {
    const double w = o.get("width");
    const uint32_t options = o.get("options");
    const bool clockwise = (options & 0x08) != 0;
    const double start = o.get("start angle") * 2.0, end = o.get("end angle") * 2.0;
    const double cx = x + w / 2, cy = y + w / 2, r = w / 2;
    // A path left open by what was drawn before would be joined to the border's arc.
    cairo_new_path(cr_);
    cairo_set_line_width(cr_, 1);
    if (options & 0x02) {
      setColour(static_cast<uint8_t>(o.get("border colour")));
      cairo_arc(cr_, cx, cy, r - 0.5, 0, 2 * kPi);
      cairo_stroke(cr_);
    }
    setColour(static_cast<uint8_t>(o.get("arc and tick colour")));
    if (options & 0x01) {
      arcBetween(cx, cy, r * 0.85, start, sweep(start, end, clockwise, 1), clockwise);
      cairo_stroke(cr_);
    }
    const uint32_t ticks = o.get("ticks");
    if ((options & 0x04) && ticks > 0)
      for (uint32_t i = 0; i < ticks; ++i)
        ray(cx, cy, r * 0.72, r * 0.85, sweep(start, end, clockwise, ticks == 1 ? 0 : static_cast<double>(i) / (ticks - 1)));
    setColour(static_cast<uint8_t>(o.get("needle colour")));
    cairo_set_line_width(cr_, std::max(1.0, std::floor(w / 40)));
    ray(cx, cy, 0, r * 0.8, sweep(start, end, clockwise, fractionOf(numberValue(o), o.get("min"), o.get("max"))));
  }

  void linearBar(const TPoolObject& o, double x, double y) {
    const double w = o.get("width"), h = o.get("height");
    const uint32_t options = o.get("options");
    const bool horizontal = (options & 0x10) != 0, positive = (options & 0x20) != 0, lineOnly = (options & 0x08) != 0;
    const uint32_t min = o.get("min"), max = o.get("max");
    const uint8_t colour = static_cast<uint8_t>(o.get("colour"));
    clip(x, y, w, h);
    // The position of a fraction along the bar's axis, from where it grows.
    auto at = [&](double f) {
      if (horizontal) return positive ? x + f * w : x + w - f * w;
      return positive ? y + h - f * h : y + f * h;
    };
    const double value = fractionOf(numberValue(o), min, max);
    setColour(colour);
    if (!lineOnly) {
      const double a = at(0), b = at(value);
      if (horizontal) cairo_rectangle(cr_, std::min(a, b), y, std::fabs(b - a), h);
      else cairo_rectangle(cr_, x, std::min(a, b), w, std::fabs(b - a));
      cairo_fill(cr_);
    } else {
      const double p = at(value);
      if (horizontal) cairo_rectangle(cr_, std::min(p, x + w - 1), y, 1, h);
      else cairo_rectangle(cr_, x, std::min(p, y + h - 1), w, 1);
      cairo_fill(cr_);
    }
    cairo_set_line_width(cr_, 1);
    const uint32_t ticks = o.get("ticks");
    if ((options & 0x04) && ticks > 0) {
      for (uint32_t i = 0; i < ticks; ++i) {
        const double p = std::floor(at(ticks == 1 ? 0 : static_cast<double>(i) / (ticks - 1)));
        if (horizontal) side(p + 0.5, y + h, p + 0.5, y + h - std::max(2.0, h / 5));
        else side(x, p + 0.5, x + std::max(2.0, w / 5), p + 0.5);
      }
    }
    if (options & 0x01) {
      cairo_rectangle(cr_, x + 0.5, y + 0.5, w - 1, h - 1);
      cairo_stroke(cr_);
    }
    if (options & 0x02) {
      setColour(static_cast<uint8_t>(o.get("target line colour")));
      const double p = std::floor(at(fractionOf(targetValue(o), min, max)));
      if (horizontal) side(p + 0.5, y, p + 0.5, y + h);
      else side(x, p + 0.5, x + w, p + 0.5);
    }
  }

  void archedBar(const TPoolObject& o, double x, double y) {
    const double w = o.get("width"), h = o.get("height");
    const uint32_t options = o.get("options");
    const bool clockwise = (options & 0x10) != 0, lineOnly = (options & 0x08) != 0;
    const double start = o.get("start angle") * 2.0, end = o.get("end angle") * 2.0;
    const uint32_t min = o.get("min"), max = o.get("max");
    const double rx = w / 2, ry = h / 2, band = std::min<double>(o.get("bar width"), std::min(rx, ry));
    const double cx = x + rx, cy = y + ry;
    // The band between the outer ellipse and the ellipse bar-width inside it, from one angle to another.
    auto bandPath = [&](double from, double to) {
      cairo_save(cr_);
      cairo_translate(cr_, cx, cy);
      cairo_scale(cr_, std::max(rx, 0.5), std::max(ry, 0.5));
      arcBetween(0, 0, 1, from, to, clockwise);
      cairo_restore(cr_);
      cairo_save(cr_);
      cairo_translate(cr_, cx, cy);
      cairo_scale(cr_, std::max(rx - band, 0.5), std::max(ry - band, 0.5));
      arcBetween(0, 0, 1, to, from, !clockwise);
      cairo_restore(cr_);
      cairo_close_path(cr_);
    };
    const double full = sweep(start, end, clockwise, 1);
    const double value = sweep(start, end, clockwise, fractionOf(numberValue(o), min, max));
    setColour(static_cast<uint8_t>(o.get("colour")));
    cairo_set_line_width(cr_, 1);
    if (!lineOnly) {
      bandPath(start, value);
      cairo_fill(cr_);
    } else {
      rayEllipse(cx, cy, rx, ry, band, value);
    }
    if (options & 0x01) {
      bandPath(start, full);
      cairo_stroke(cr_);
    }
    if (options & 0x02) {
      setColour(static_cast<uint8_t>(o.get("target line colour")));
      rayEllipse(cx, cy, rx, ry, band, sweep(start, end, clockwise, fractionOf(targetValue(o), min, max)));
    }
  }

  void rayEllipse(double cx, double cy, double rx, double ry, double band, double deg) {
    const double a = deg * kPi / 180;
    cairo_move_to(cr_, cx + (rx - band) * std::cos(a), cy - (ry - band) * std::sin(a));
    cairo_line_to(cr_, cx + rx * std::cos(a), cy - ry * std::sin(a));
    cairo_stroke(cr_);
  }

  void picture(const TPoolObject& o, double x, double y) {
    int aw = 0, ah = 0;
    cairo_surface_t* s = pictureSurface(o.id(), &aw, &ah);
    if (s == nullptr) return;
    const double w = o.get("width");
    const double scale = aw > 0 ? w / aw : 1;
    cairo_save(cr_);
    clip(x, y, w, std::round(ah * scale));
    cairo_translate(cr_, x, y);
    cairo_scale(cr_, scale, scale);
    cairo_set_source_surface(cr_, s, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_NEAREST);
    cairo_paint(cr_);
    cairo_restore(cr_);
    cairo_surface_destroy(s);
  }

  const TObjectPool& pool_;
  const TScreen& screen_;
  const TShownState& shown_;
  cairo_t* cr_;
  TVtColours& colours_;
  std::vector<uint16_t> path_;
  int depth_ = 0;
  std::map<int, TFitted> fitted_;
};

// The font caches of cairo and fontconfig live until the program ends; released then, so that
// leak checkers see no memory left over.
void releaseFontCaches() {
  cairo_debug_reset_static_data();
  FcFini();
}

std::vector<uint8_t> colourMapOf(const TObjectPool& pool, uint16_t id) {
  const TPoolObject* o = pool.find(id);
  if (o == nullptr || o->type() != ObjType::ColourMap) return {};
  const std::string indexes = o->bytesOf("colour indexes");
  return std::vector<uint8_t>(indexes.begin(), indexes.end());
}

// Where mask, designator and keys lie, and the picture's size; false when the screen cannot hold them.
bool layOut(const TScreen& screen, TImage& image, std::string& error) {
  TScreenLayout& l = image.layout;
  const int keys = screen.physicalSoftKeys, keyW = screen.softKeyWidth, keyH = screen.softKeyHeight;
  if (screen.screenWidth == 0 || screen.screenHeight == 0) {
    l.maskX = kGap;
    l.maskY = kGap;
    l.keysX = l.designatorX = kGap + screen.maskWidth + kGap;
    l.designatorY = kGap;
    l.keyStep = keyH + kGap;
    l.firstKeyY = kGap + l.keyStep;
    l.keysPerColumn = std::max(1, keys);
    image.width = l.keysX + keyW + kGap;
    image.height = std::max(kGap + screen.maskHeight + kGap, l.firstKeyY + keys * l.keyStep);
    return true;
  }
  const int w = screen.screenWidth, h = screen.screenHeight;
  // The keys stand in columns at the right edge, as many to a column as its height holds, with
  // what is left of the height shared out between them.
  l.keysPerColumn = std::max(1, h / keyH);
  const int columns = keys == 0 ? 0 : (keys + l.keysPerColumn - 1) / l.keysPerColumn;
  l.columnStep = keyW + kGap;
  const int keysWidth = columns == 0 ? 0 : columns * l.columnStep - kGap;
  const int free = w - screen.maskWidth - keysWidth;
  if (screen.maskWidth > w || screen.maskHeight > h || keyH > h || free < keyW) {
    error = "a screen of " + std::to_string(w) + " x " + std::to_string(h) + " cannot hold the " +
            std::to_string(screen.maskWidth) + " x " + std::to_string(screen.maskHeight) + " mask, " +
            std::to_string(keys) + " keys of " + std::to_string(keyW) + " x " + std::to_string(keyH) +
            " and the designator";
    return false;
  }
  const int rows = std::min(keys, l.keysPerColumn);
  const int spare = rows == 0 ? 0 : (h - rows * keyH) / (rows + 1);
  l.keyStep = keyH + spare;
  l.firstKeyY = spare;
  l.keysX = w - keysWidth;
  l.maskX = 0;
  l.maskY = (h - screen.maskHeight) / 2;
  l.designatorX = screen.maskWidth + (free - keyW) / 2;
  l.designatorY = kGap;
  image.width = w;
  image.height = h;
  return true;
}

}  // namespace

bool renderScreen(const TObjectPool& pool, const TScreen& screen, const TShownState& shown, TImage& image,
                  std::string& error) {
  const TPoolObject* ws = pool.workingSet();
  const uint16_t maskId = shown.mask != 0xFFFF ? shown.mask : ws ? static_cast<uint16_t>(ws->get("active mask", 0xFFFF)) : 0xFFFF;
  const TPoolObject* mask = pool.find(maskId);
  if (mask == nullptr || (mask->type() != ObjType::DataMask && mask->type() != ObjType::AlarmMask)) {
    error = maskId == 0xFFFF ? "no mask to show" : "object " + std::to_string(maskId) + " is no data or alarm mask";
    return false;
  }
  if (!layOut(screen, image, error)) return false;
  const int keys = screen.physicalSoftKeys;
  const TScreenLayout& l = image.layout;

  static std::once_flag atExit;
  std::call_once(atExit, [] { std::atexit(releaseFontCaches); });
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, image.width, image.height);
  cairo_t* cr = cairo_create(surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_font_options_t* fo = cairo_font_options_create();
  cairo_font_options_set_antialias(fo, screen.graphicType == 0 ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_FULL);
  cairo_set_font_options(cr, fo);
  cairo_font_options_destroy(fo);
  cairo_set_source_rgb(cr, (kFrame >> 16) / 255.0, (kFrame >> 8 & 0xFF) / 255.0, (kFrame & 0xFF) / 255.0);
  cairo_paint(cr);

  TVtColours colours(screen.graphicType, colourMapOf(pool, shown.colourMap));
  TPainter painter(pool, screen, shown, cr, colours);

  cairo_save(cr);
  painter.clip(l.maskX, l.maskY, screen.maskWidth, screen.maskHeight);
  painter.fillArea(l.maskX, l.maskY, screen.maskWidth, screen.maskHeight, static_cast<uint8_t>(mask->get("background")));
  painter.children(*mask, l.maskX, l.maskY);
  cairo_restore(cr);

  if (ws != nullptr) {
    cairo_save(cr);
    painter.clip(l.designatorX, l.designatorY, screen.softKeyWidth, screen.softKeyHeight);
    painter.fillArea(l.designatorX, l.designatorY, screen.softKeyWidth, screen.softKeyHeight,
                     static_cast<uint8_t>(ws->get("background")));
    painter.children(*ws, l.designatorX, l.designatorY);
    cairo_restore(cr);
  }

  const TPoolObject* softKeys = pool.find(static_cast<uint16_t>(mask->get("soft key mask", 0xFFFF)));
  if (softKeys != nullptr && softKeys->type() == ObjType::SoftKeyMask) {
    const uint8_t background = static_cast<uint8_t>(softKeys->get("background"));
    for (int i = 0; i < keys; ++i) {
      painter.fillArea(l.keyX(i), l.keyY(i), screen.softKeyWidth, screen.softKeyHeight, background);
      if (static_cast<uint32_t>(i) < softKeys->listCount("keys"))
        painter.drawKey(readU16(softKeys->element("keys", static_cast<uint32_t>(i))), l.keyX(i), l.keyY(i),
                        screen.softKeyWidth, screen.softKeyHeight);
    }
  }
  cairo_destroy(cr);

  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  image.pixels.assign(static_cast<size_t>(image.width) * static_cast<size_t>(image.height), 0);
  for (int y = 0; y < image.height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * static_cast<size_t>(stride));
    for (int x = 0; x < image.width; ++x)
      image.pixels[static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)] =
          colours.reduce(row[x]);
  }
  cairo_surface_destroy(surface);
  return true;
}

bool writePng(const TImage& image, const std::string& path, std::string& error) {
  if (image.width <= 0 || image.height <= 0) {
    error = "empty picture";
    return false;
  }
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, image.width, image.height);
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < image.height; ++y)
    std::copy(image.pixels.begin() + static_cast<std::ptrdiff_t>(y) * image.width,
              image.pixels.begin() + static_cast<std::ptrdiff_t>(y + 1) * image.width,
              reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * static_cast<size_t>(stride)));
  cairo_surface_mark_dirty(s);
  const cairo_status_t status = cairo_surface_write_to_png(s, path.c_str());
  cairo_surface_destroy(s);
  if (status != CAIRO_STATUS_SUCCESS) {
    error = "cannot write " + path + ": " + cairo_status_to_string(status);
    return false;
  }
  return true;
}

}  // namespace SimVt
