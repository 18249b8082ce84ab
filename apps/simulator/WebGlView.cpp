/*
 * Draws coloured lines, points, quads and bitmap text with one shader program and one vertex
 * buffer. Each drawing call fills a shared scratch array, which submit uploads and draws under
 * either the camera's matrix or a window-pixel matrix. create has to succeed first; resize then
 * sets the projection and beginFrame the translation that later draws use. Text takes two steps:
 * setRasterPosition fixes place and colour, and drawText draws there and moves the position on.
 */
#include "apps/simulator/WebGlView.h"

#include <GLES2/gl2.h>

#include <cmath>
#include <cstdio>

#include "scene/GlyphTable8x13.h"

namespace ORVEX::simulator {

namespace {

// The attribute offsets in create and the order of values in pushVertex depend on this layout, so
// the three change together.
constexpr int kStride = 9;  // x, y, z, r, g, b, a, s, t
// The 256 character codes fill 16 columns and 16 rows; glyphs of 8 x 13 pixels would make an atlas
// of 128 x 208.
constexpr int kAtlasColumns = 16;
constexpr int kAtlasWidth = kAtlasColumns * scene::kGlyphWidth;
constexpr int kAtlasHeight = (256 / kAtlasColumns) * scene::kGlyphHeight;
constexpr double kPi = 3.14159265358979323846;

// Serves every kind of drawing: the matrix alone decides whether positions are scene or window
// coordinates. gl_PointSize has to be written for points to have a defined size.
const char* const kVertexShader = R"(
attribute vec3 position;
attribute vec4 color;
attribute vec2 texcoord;
uniform mat4 matrix;
varying vec4 vColor;
varying vec2 vTexcoord;
void main() {
    gl_Position = matrix * vec4(position, 1.0);
    gl_PointSize = 1.0;
    vColor = color;
    vTexcoord = texcoord;
}
)";

// Glyphs are cut out by discarding fragments, not by blending. Atlas texels are either 0 or 255,
// so the threshold of 0.5 separates them, and what remains takes the vertex colour.
const char* const kFragmentShader = R"(
precision mediump float;
varying vec4 vColor;
varying vec2 vTexcoord;
uniform sampler2D glyphs;
uniform bool textured;
void main() {
    if (textured && texture2D(glyphs, vTexcoord).a < 0.5) {
        discard;
    }
    gl_FragColor = vColor;
}
)";

// One shader of the program; 0 (with the compiler's log on standard error) when it fails.
GLuint compile(GLenum kind, const char* source) {
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        // Zeroed, with the last byte held back, so the log prints as a terminated string even if
        // nothing is written to it.
        char log[512] = {};
        glGetShaderInfoLog(shader, sizeof log - 1, nullptr, log);
        std::fprintf(stderr, "WebGL shader: %s\n", log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// out = a * b, column-major 4 x 4.
void multiply(const float a[16], const float b[16], float out[16]) {
    // Element (row, column) lies at column * 4 + row, so k walks along a row of a and down a
    // column of b. out must not be a or b, as it is written while both are still being read.
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) {
                sum += a[k * 4 + row] * b[column * 4 + k];
            }
            out[column * 4 + row] = sum;
        }
    }
}

void pushVertex(std::vector<float>& out, float x, float y, float z, const float* rgba, float s,
                float t) {
    out.insert(out.end(), {x, y, z, rgba[0], rgba[1], rgba[2], rgba[3], s, t});
}

}  // namespace

// Built on first use and shared by its callers. create is a separate step because GL calls need a
// current context.
WebGlView& WebGlView::instance() {
    static WebGlView view;
    return view;
}

bool WebGlView::create() {
    // Both are compiled before either is tested, so one run reports the errors of both.
    const GLuint vertex = compile(GL_VERTEX_SHADER, kVertexShader);
    const GLuint fragment = compile(GL_FRAGMENT_SHADER, kFragmentShader);
    if (vertex == 0 || fragment == 0) {
        return false;
    }
    program_ = glCreateProgram();
    glAttachShader(program_, vertex);
    glAttachShader(program_, fragment);
    // Locations take effect only at the next link, so they are bound before it. The fixed numbers
    // 0 to 2 are used again for the attribute arrays below.
    glBindAttribLocation(program_, 0, "position");
    glBindAttribLocation(program_, 1, "color");
    glBindAttribLocation(program_, 2, "texcoord");
    glLinkProgram(program_);
    // Still attached, the shaders are only marked here and go away with the program.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = GL_FALSE;
    glGetProgramiv(program_, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        std::fprintf(stderr, "WebGL: the shader program does not link\n");
        return false;
    }
    // glUniform1i acts on the program in use. Program, buffer and attribute arrays stay bound from
    // here on, and submit relies on that.
    glUseProgram(program_);
    matrixUniform_ = glGetUniformLocation(program_, "matrix");
    texturedUniform_ = glGetUniformLocation(program_, "textured");
    // The sampler reads texture unit 0, the one submit makes active.
    glUniform1i(glGetUniformLocation(program_, "glyphs"), 0);
    glGenBuffers(1, &buffer_);
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    const GLsizei stride = kStride * sizeof(float);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    // Offsets are bytes into the bound buffer: position at 0, colour at 12 and texture coordinates
    // at 28, with 36 bytes from one vertex to the next.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(3 * sizeof(float)));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(7 * sizeof(float)));
    // Everything lies in one plane and is drawn in order, as the native depth test
    // (less or equal) lets it be.
    glDisable(GL_DEPTH_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 0.5f);
    return true;
}

void WebGlView::resize(int width, int height) {
    // At least 1 each way, as a height of zero would divide by zero in the aspect ratio.
    width_ = width > 0 ? width : 1;
    height_ = height > 0 ? height : 1;
    glViewport(0, 0, width_, height_);
    const double aspect = static_cast<double>(width_) / static_cast<double>(height_);
    // The vertical scale, from half the field of view in degrees: 90 degrees would give 1, and a
    // narrower angle gives more, which enlarges the picture.
    const double f = 1.0 / std::tan(kFieldOfView / 2 * kPi / 180);
    const double zNear = 0.1;
    const double zFar = 100.0;
    for (float& value : projection_) {
        value = 0;
    }
    projection_[0] = static_cast<float>(f / aspect);
    projection_[5] = static_cast<float>(f);
    // Together with element 14 this maps z = -0.1 to depth -1 and z = -100 to depth 1. The -1 in
    // element 11 makes clip w equal to -z, which is positive in front of the camera.
    projection_[10] = static_cast<float>((zFar + zNear) / (zNear - zFar));
    projection_[11] = -1;
    projection_[14] = static_cast<float>(2 * zFar * zNear / (zNear - zFar));
}

void WebGlView::beginFrame(float x, float y, float z) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Only stored: each later draw builds its matrix from these values.
    translation_[0] = x;
    translation_[1] = y;
    translation_[2] = z;
}

void WebGlView::modelViewProjection(float out[16]) const {
    const float translate[16] = {
        1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, translation_[0], translation_[1], translation_[2], 1};
    // The translation stands on the right, so it is applied to a vertex before the projection.
    multiply(projection_, translate, out);
}

void WebGlView::windowMatrix(float out[16]) const {
    const float w = static_cast<float>(width_);
    const float h = static_cast<float>(height_);
    // Maps pixel (0, 0), the lower left corner, to (-1, -1) and (w, h) to (1, 1): at a width of
    // 800, x = 400 gives 400 * 2 / 800 - 1 = 0.
    const float matrix[16] = {2 / w, 0, 0, 0, 0, 2 / h, 0, 0, 0, 0, 1, 0, -1, -1, 0, 1};
    for (int i = 0; i < 16; ++i) {
        out[i] = matrix[i];
    }
}

bool WebGlView::toWindow(const float mvp[16], float x, float y, float z, float& wx,
                         float& wy) const {
    float clip[4];
    for (int row = 0; row < 4; ++row) {
        clip[row] = mvp[row] * x + mvp[4 + row] * y + mvp[8 + row] * z + mvp[12 + row];
    }
    // A point level with or behind the eye has no place on the screen; dividing by its w would
    // mirror it or divide by zero.
    if (clip[3] <= 0) {
        return false;
    }
    const float nx = clip[0] / clip[3];
    const float ny = clip[1] / clip[3];
    const float nz = clip[2] / clip[3];
    wx = (nx + 1) / 2 * static_cast<float>(width_);
    wy = (ny + 1) / 2 * static_cast<float>(height_);
    // wx and wy are set by now even for a point outside the view volume. The result matters to
    // text, which is not drawn when its position lies outside.
    return std::fabs(nx) <= 1 && std::fabs(ny) <= 1 && std::fabs(nz) <= 1;
}

void WebGlView::submit(unsigned glMode, const std::vector<float>& vertices, const float* matrix,
                       unsigned texture) {
    // The batch can be empty, for instance when all wide lines in it have zero length.
    if (vertices.empty() || program_ == 0) {
        return;
    }
    glUniformMatrix4fv(matrixUniform_, 1, GL_FALSE, matrix);
    glUniform1i(texturedUniform_, texture != 0 ? 1 : 0);
    if (texture != 0) {
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture);
    }
    // Replaces the buffer's whole contents. The attribute arrays set up in create remain valid,
    // being offsets into this same buffer.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)),
                 vertices.data(), GL_STREAM_DRAW);
    glDrawArrays(glMode, 0, static_cast<GLsizei>(vertices.size() / kStride));
}

void WebGlView::draw(Mode mode, const float* positions, const float* colors, size_t count) {
    float mvp[16];
    modelViewProjection(mvp);
    std::vector<float>& out = scratch_;
    out.clear();
    if (mode == Mode::Lines && lineWidth_ > 1) {
        // WebGL draws lines one pixel wide only: a wide line is a quad in window pixels.
        const float half = lineWidth_ / 2;
        for (size_t i = 0; i + 1 < count; i += 2) {
            const float* a = positions + i * 3;
            const float* b = positions + (i + 1) * 3;
            float ax, ay, bx, by;
            toWindow(mvp, a[0], a[1], a[2], ax, ay);
            toWindow(mvp, b[0], b[1], b[2], bx, by);
            const float dx = bx - ax;
            const float dy = by - ay;
            const float length = std::sqrt(dx * dx + dy * dy);
            // Such a line has no direction to widen across, and the division below would be by
            // zero.
            if (length == 0) {
                continue;
            }
            // The line's direction turned by 90 degrees and scaled to half the width: from (10,
            // 10) to (20, 10) at width 4 this gives (0, 2), so the quad covers y from 8 to 12.
            const float nx = -dy / length * half;
            const float ny = dx / length * half;
            const float* ca = colors + i * 4;
            const float* cb = colors + (i + 1) * 4;
            // Two triangles share the diagonal from a + n to b - n. Each end keeps its own colour,
            // so a change of colour runs along the line.
            pushVertex(out, ax + nx, ay + ny, 0, ca, 0, 0);
            pushVertex(out, ax - nx, ay - ny, 0, ca, 0, 0);
            pushVertex(out, bx - nx, by - ny, 0, cb, 0, 0);
            pushVertex(out, ax + nx, ay + ny, 0, ca, 0, 0);
            pushVertex(out, bx - nx, by - ny, 0, cb, 0, 0);
            pushVertex(out, bx + nx, by + ny, 0, cb, 0, 0);
        }
        float window[16];
        windowMatrix(window);
        // The corners are window pixels already, so the camera's matrix must not be applied again.
        submit(GL_TRIANGLES, out, window, 0);
        return;
    }
    const auto vertex = [&](size_t i) {
        const float* p = positions + i * 3;
        pushVertex(out, p[0], p[1], p[2], colors + i * 4, 0, 0);
    };
    if (mode == Mode::Quads) {
        for (size_t i = 0; i + 3 < count; i += 4) {
            // Corners 0 1 2 3 become the triangles 0 1 2 and 0 2 3, which cover the quad exactly
            // when it is convex and its corners are given in order around it.
            for (const size_t corner : {i, i + 1, i + 2, i, i + 2, i + 3}) {
                vertex(corner);
            }
        }
        submit(GL_TRIANGLES, out, mvp, 0);
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        vertex(i);
    }
    submit(mode == Mode::Lines ? GL_LINES : GL_POINTS, out, mvp, 0);
}

void WebGlView::setRasterPosition(float x, float y, float z, bool window, const float rgba[4]) {
    // The colour is taken now, as glRasterPos does, so a later change of colour does not reach
    // this text.
    for (int i = 0; i < 4; ++i) {
        rasterColor_[i] = rgba[i];
    }
    // Window positions are not tested against the view, so text that starts outside the window is
    // still submitted.
    if (window) {
        raster_[0] = x;
        raster_[1] = y;
        rasterValid_ = true;
        return;
    }
    float mvp[16];
    modelViewProjection(mvp);
    // A start outside the view volume suppresses the whole text instead of cutting it at the edge,
    // as with glRasterPos.
    rasterValid_ = toWindow(mvp, x, y, z, raster_[0], raster_[1]);
}

unsigned WebGlView::createGlyphTexture() {
    std::vector<unsigned char> pixels(kAtlasWidth * kAtlasHeight, 0);
    for (int code = 0; code < 256; ++code) {
        const int left = (code % kAtlasColumns) * scene::kGlyphWidth;
        const int top = (code / kAtlasColumns) * scene::kGlyphHeight;
        for (int row = 0; row < scene::kGlyphHeight; ++row) {
            const unsigned bits = scene::kGlyphTable8x13[code][row];
            for (int column = 0; column < scene::kGlyphWidth; ++column) {
                // Bit 7 is the leftmost pixel: a row of 0x81 sets columns 0 and 7.
                if ((bits >> (7 - column)) & 1) {
                    pixels[(top + row) * kAtlasWidth + left + column] = 255;
                }
            }
        }
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Rows follow each other without padding, while GL by default expects each to start at a
    // multiple of 4 bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, kAtlasWidth, kAtlasHeight, 0, GL_ALPHA,
                 GL_UNSIGNED_BYTE, pixels.data());
    // Nearest filtering keeps glyph pixels sharp and neighbouring glyphs apart. WebGL 1 also needs
    // a filter without mipmaps and clamped edges for a texture whose sides are not powers of two.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return texture;
}

void WebGlView::deleteTexture(unsigned texture) {
    if (texture != 0) {
        glDeleteTextures(1, &texture);
    }
}

void WebGlView::drawText(unsigned texture, const std::string& text) {
    if (!rasterValid_ || texture == 0) {
        return;
    }
    std::vector<float>& out = scratch_;
    out.clear();
    // As a bitmap is placed: its lower left corner at the raster position less its origin,
    // rounded down to whole pixels.
    float x = std::floor(raster_[0]);
    const float bottom = std::floor(raster_[1]) - static_cast<float>(scene::kGlyphDescent);
    const float top = bottom + static_cast<float>(scene::kGlyphHeight);
    for (const char c : text) {
        // Through unsigned char, so bytes from 128 up do not become negative atlas positions where
        // char is signed.
        const int code = static_cast<unsigned char>(c);
        // Code 65 lies in column 65 % 16 = 1 and row 65 / 16 = 4, so s runs from 1/16 to 2/16 and
        // t from 4/16 to 5/16.
        const float s0 = static_cast<float>((code % kAtlasColumns) * scene::kGlyphWidth) /
                         static_cast<float>(kAtlasWidth);
        const float s1 = s0 + static_cast<float>(scene::kGlyphWidth) / kAtlasWidth;
        const float t0 = static_cast<float>((code / kAtlasColumns) * scene::kGlyphHeight) /
                         static_cast<float>(kAtlasHeight);
        const float t1 = t0 + static_cast<float>(scene::kGlyphHeight) / kAtlasHeight;
        const float right = x + static_cast<float>(scene::kGlyphWidth);
        // The texture's first row is the glyph's top row.
        pushVertex(out, x, bottom, 0, rasterColor_, s0, t1);
        pushVertex(out, right, bottom, 0, rasterColor_, s1, t1);
        pushVertex(out, right, top, 0, rasterColor_, s1, t0);
        pushVertex(out, x, bottom, 0, rasterColor_, s0, t1);
        pushVertex(out, right, top, 0, rasterColor_, s1, t0);
        pushVertex(out, x, top, 0, rasterColor_, s0, t0);
        x = right;
    }
    // Added to the unrounded position, so a following call continues the line without losing the
    // fraction.
    raster_[0] += static_cast<float>(scene::kGlyphWidth * text.size());
    float window[16];
    windowMatrix(window);
    submit(GL_TRIANGLES, out, window, texture);
}

}  // namespace ORVEX::simulator
