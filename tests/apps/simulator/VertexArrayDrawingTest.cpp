// The window's canvas sends its vertices in arrays; the same scene drawn one vertex per call in
// immediate mode must give the same pixels. Needs an X display (the test run's Xvfb), no port.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "apps/simulator/BitmapFont.h"
#include "apps/simulator/Camera.h"
#include "apps/simulator/GlCanvas.h"
#include "apps/simulator/Window.h"
#include "engine/Scanner.h"
#include "engine/Simulation.h"
#include "engine/sensors/IR.h"
#include "engine/sensors/IR360.h"
#include "engine/sensors/LightSensor.h"
#include "engine/sensors/LineSensor.h"
#include "engine/sensors/ProximitySensor.h"
#include "formats/TrackFile.h"
#include "scene/ScenePasses.h"

namespace ORVEX::simulator {
namespace {

// The canvas as it was before the arrays: one immediate-mode call per canvas call.
class ImmediateCanvas final : public scene::Canvas {
  public:
    // Keeps only a reference to the font, so the font must outlive the canvas; the test lends the
    // same one to both canvases.
    explicit ImmediateCanvas(const BitmapFont& font) : font_(font) {}
    void setColor(float r, float g, float b, float a) override { glColor4f(r, g, b, a); }
    void setLineWidth(float width) override { glLineWidth(width); }
    void begin(scene::Primitive primitive) override {
        // Whatever is neither Lines nor Points is drawn as quads.
        glBegin(primitive == scene::Primitive::Lines    ? GL_LINES
                : primitive == scene::Primitive::Points ? GL_POINTS
                                                        : GL_QUADS);
    }
    void end() override { glEnd(); }
    void vertex(float x, float y) override { glVertex3f(x, y, 0.0f); }
    void text(float x, float y, const std::string& text) override {
        // The raster position goes through the current matrices, so x and y are scene coordinates.
        // GL fixes the colour of the text at this call, so setColor has to come before text.
        glRasterPos3f(x, y, 0.0f);
        font_.draw(text);
    }
    void screenText(int column, int row, const std::string& text) override {
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        // One unit becomes one pixel and y grows downwards from the top edge: in a 640 x 480
        // viewport, column 10 and row 20 lie 10 pixels from the left and 20 below the top.
        glOrtho(0, viewport[2], viewport[3], 0, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glRasterPos2i(column, row);
        font_.draw(text);
        // A pop acts on the stack of the current matrix mode, so the model view is restored first,
        // while it is still selected. The last call leaves GL_MODELVIEW selected for the drawing
        // that follows.
        glPopMatrix();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
    }

  private:
    const BitmapFont& font_;
};

class Ignoring final : public WindowListener {
  public:
    void keyDown(int) override {}
    void keyUp(int) override {}
    void leftButtonDown() override {}
    void leftButtonUp() override {}
    void rightButtonDown() override {}
    void wheel(double) override {}
    void activeChanged(bool) override {}
    void closeRequested() override {}
};

// The shipped track with `robots` robots crowded over it, each with every sensor kind, every
// tenth scanning, entities, a pulse and a message, advanced a few frames so that the sensors
// and the scan maps have something to show.
void buildScene(engine::World& world, engine::InfoDisplay& display, int robots) {
    const std::string assets = std::string(ORVEX_SOURCE_DIR) + "/assets/";
    world.dataDirectory = assets;
    ASSERT_TRUE(formats::loadTrack(world, assets + "Data/Track/track1.txt"));
    for (int i = 0; i < 12; ++i) {
        // The twelve entities run from x = -2.0 to 1.63, with y cycling through 1.2, 1.0, 0.8 and
        // 0.6 and the value through -1, 0 and 1.
        engine::Entity entity;
        entity.x = -2.0f + 0.33f * static_cast<float>(i);
        entity.y = 1.2f - 0.2f * static_cast<float>(i % 4);
        entity.value = i % 3 - 1;
        world.entities.push_back(entity);
    }
    for (int i = 0; i < robots; ++i) {
        engine::Robot& robot = *world.findRobot(world.createRobot(i % 4));
        robot.addSensor(std::make_unique<engine::IR>(30, 1));
        robot.addSensor(std::make_unique<engine::IR>(-30, 1.5f));
        robot.addSensor(std::make_unique<engine::IR360>(0, 0.75f, i % 2 == 0));
        robot.addSensor(std::make_unique<engine::LightSensor>(0.1f, 0));
        robot.addSensor(std::make_unique<engine::LineSensor>(0.1f, 20));
        robot.addSensor(std::make_unique<engine::ProximitySensor>(1, 4));
        engine::setMoveCommand(robot, i % 3 == 2 ? engine::kTurnLeft : engine::kMoveForward, 0);
        // With 4 robots just robot 0 scans; with 300 it is 30 of them.
        if (i % 10 == 0) {
            engine::enableScanner(robot);
            engine::startScan(robot);
        }
    }
    engine::addPulse(world, 0.5f, 0.5f, 1, 1, 0, 1);
    display.addMessage("vertex arrays", -1.0f, -1.5f, world.clock().nowMs());
    // The world moves on here, before any drawing, so both canvases later get the same finished
    // state.
    for (int frame = 0; frame < 40; ++frame) {
        engine::advanceWorld(world, display, engine::FrameTime::fixed(10));
    }
}

// The back buffer of the 640 x 480 window after drawing the scene with `canvas`.
std::vector<unsigned char> drawn(Window& window, scene::Canvas& canvas, const engine::World& world,
                                 const engine::InfoDisplay& display, float lineWidth) {
    // A new camera for each picture gives both canvases the same default view.
    Camera camera;
    window.beginFrame(camera);
    canvas.setLineWidth(lineWidth);
    scene::drawScene(canvas, world, display, true);
    canvas.setLineWidth(1);
    // A canvas that gathers vertices in arrays may still hold some, so they are flushed before the
    // pixels are read.
    canvas.flush();
    glFinish();
    std::vector<unsigned char> pixels(640 * 480 * 4);
    // The picture is read before swapBuffers, since a swap leaves the contents of the back buffer
    // undefined.
    glReadBuffer(GL_BACK);
    // Alignment 1 means no padding between rows, so the picture fills exactly 640 * 480 * 4 =
    // 1228800 bytes and every fourth byte starts a pixel.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 640, 480, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    window.swapBuffers();
    return pixels;
}

TEST(VertexArrayDrawing, SamePixelsAsOneCallPerVertex) {
    if (std::getenv("DISPLAY") == nullptr) {
        GTEST_SKIP() << "no X display";
    }
    Ignoring listener;
    Window window;
    ASSERT_TRUE(window.create(listener));
    BitmapFont font;
    font.create();
    for (const int robots : {4, 300}) {
        SCOPED_TRACE(std::to_string(robots) + " robots");
        Random random(5);
        engine::World world(random);
        engine::InfoDisplay display;
        buildScene(world, display, robots);
        ImmediateCanvas immediate(font);
        GlCanvas arrays(font);
        for (const float width : {1.0f, 3.0f}) {
            const std::vector<unsigned char> a = drawn(window, immediate, world, display, width);
            const std::vector<unsigned char> b = drawn(window, arrays, world, display, width);
            size_t differing = 0, lit = 0, yellow = 0, blue = 0;
            for (size_t i = 0; i < a.size(); i += 4) {
                // A pixel counts once however many of its channels differ, and alpha is not
                // compared. A pixel of 255, 255, 0 in `a` adds one to lit and one to yellow.
                differing += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
                lit += a[i] || a[i + 1] || a[i + 2];
                yellow += a[i] == 255 && a[i + 1] == 255 && a[i + 2] == 0;
                blue += a[i] == 0 && a[i + 1] == 0 && a[i + 2] == 255;
            }
            // The colour counts below come from the immediate-mode picture alone, which is enough
            // once no pixel differs.
            EXPECT_EQ(differing, 0u) << "line width " << width;
            // The picture holds what it compares: track, robots, turning rays, light spots.
            EXPECT_GT(lit, 5000u);
            EXPECT_GT(yellow, 20u);
            EXPECT_GT(blue, 20u);
        }
    }
    font.destroy();
    window.destroy();
}

}  // namespace
}  // namespace ORVEX::simulator
