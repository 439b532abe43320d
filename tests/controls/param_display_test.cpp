// The value display: its text from the hooks or the default format, the box with its
// border, bevels, background image and shadowed text, and the setters that ask for a
// redraw only when something changes.
#include <gtest/gtest.h>

#include <cstring>

#include "control_fixture.h"
#include "drawing_fixture.h"
#include "param_display.h"

namespace {

using namespace orbitone;
using namespace orbitone::testing;
namespace pf = orbitone::platform;

constexpr Rect kBox{2, 2, 12, 8};

// The box in blue with a red border; the text hidden so that the box shows alone.
CParamDisplay* boxDisplay(std::int32_t style) {
    auto* display = new CParamDisplay(kBox, nullptr, style | styleHideText);
    display->setBoxColor(colorBlue);
    display->setBorderColor(colorRed);
    return display;
}

// Each case paints a fresh 15 by 11 scene. In each look row, 'r' is red (the border colour), 'b'
// is blue (the box colour) and '.' is an untouched pixel. The border lies on the rectangle's
// edges, columns 2 and 12 and rows 2 and 8, and the fill lies inside them. A bevel gives the top
// and left edges one colour and the bottom and right edges the other.
TEST(ParamDisplay, DrawsTheBoxWithItsBorderOrItsBevel) {
    struct Case {
        const char* name;
        std::int32_t style;
        bool transparent;
        std::vector<std::string> looks;
    };
    // One blank 15-pixel row, reused for every row the box does not reach.
    const std::string dots = "...............";
    const Case cases[] = {
        {"border", 0, false,
         {dots, dots, "..rrrrrrrrrrr..", "..rbbbbbbbbbr..", "..rbbbbbbbbbr..", "..rbbbbbbbbbr..", "..rbbbbbbbbbr..",
          "..rbbbbbbbbbr..", "..rrrrrrrrrrr..", dots, dots}},
        {"no border", styleNoBorder, false,
         {dots, dots, dots, "...bbbbbbbbb...", "...bbbbbbbbb...", "...bbbbbbbbb...", "...bbbbbbbbb...",
          "...bbbbbbbbb...", dots, dots, dots}},
        {"bevel, box colour top left", styleBevelBackTopLeft, false,
         {dots, dots, "..bbbbbbbbbbb..", "..bbbbbbbbbbr..", "..bbbbbbbbbbr..", "..bbbbbbbbbbr..", "..bbbbbbbbbbr..",
          "..bbbbbbbbbbr..", "..brrrrrrrrrr..", dots, dots}},
        {"bevel, border colour top left", styleBevelFrameTopLeft, false,
         {dots, dots, "..rrrrrrrrrrr..", "..rbbbbbbbbbb..", "..rbbbbbbbbbb..", "..rbbbbbbbbbb..", "..rbbbbbbbbbb..",
          "..rbbbbbbbbbb..", "..rbbbbbbbbbb..", dots, dots}},
        {"transparent: no box", 0, true, std::vector<std::string>(11, dots)},
        {"transparent with a bevel: the bevel alone", styleBevelBackTopLeft, true,
         {dots, dots, "..bbbbbbbbbbb..", "..b.........r..", "..b.........r..", "..b.........r..", "..b.........r..",
          "..b.........r..", "..brrrrrrrrrr..", dots, dots}},
        {"no paint", styleNoPaint, false, std::vector<std::string>(11, dots)},
    };
    // Every case uses its own scene and display, so no case leaves pixels or settings behind for
    // the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowScene scene(15, 11);
        CParamDisplay* display = boxDisplay(c.style);
        // Transparency drops only the fill: the bevel case still draws both bevel colours around
        // an untouched interior.
        display->setTransparent(c.transparent);
        display->paint(scene.context.get());
        EXPECT_TRUE(scene.looks(c.looks));
        // Painting clears the display's redraw request, whatever the style.
        EXPECT_FALSE(display->needsRedraw());
        // The display came from new inside boxDisplay, so it is given up through release() rather
        // than left to the scope.
        display->release();
    }
}

TEST(ParamDisplay, TakesItsBackgroundFromTheImageAtItsImageOrigin) {
    // Each pixel gets a colour from its own x and y, so any shift of the image shows up. For x up
    // to 11 and y up to 5, the channels stay within a byte: 10 + 11 * 20 = 230 and 200 - 5 * 30 =
    // 50.
    auto colorOf = [](std::int32_t x, std::int32_t y) {
        return pf::makePlatformColor(std::uint8_t(10 + x * 20), std::uint8_t(200 - y * 30), 77);
    };
    CImage* image = paintedImage(12, 6, colorOf);
    CParamDisplay display(kBox, image, styleHideText);
    // With origin {1, 0}, the box's top-left pixel (2, 2) takes image pixel (1, 0).
    display.setImageOrigin({1, 0});
    WindowScene scene(15, 11);
    display.paint(scene.context.get());
    for (std::int32_t y = 0; y < 11; ++y)
        for (std::int32_t x = 0; x < 15; ++x) {
            const bool inside = kBox.pointInside({x, y});
            // The image is 12 wide: from x = 1 on, its 11 columns cover the box's 10.
            const pf::PlatformColor expected = inside ? colorOf(x - kBox.left + 1, y - kBox.top) : kWhite;
            // ASSERT stops at the first wrong pixel and prints its coordinates instead of flooding
            // the log.
            ASSERT_EQ(scene.at(x, y), expected) << x << ", " << y;
        }
    image->release();
}

// What a display's text looks like, drawn by hand: the box filled, then the shadow and
// the text as the display is meant to place them.
constexpr Rect kTextBox{2, 2, 40, 18};

// The order is fill, font, clip, red shadow, then white text. Red and white are the display's
// default shade and text colours, so the expected image matches only if the display uses the same
// layers in the same order.
void drawExpectedText(CPaintContext& context, const char* text, Color box, bool shadow, bool opaque) {
    context.setBrushColor(box);
    context.fillRectInterior(kTextBox);
    context.selectFont(kDefaultDisplayFontId);
    // The clip keeps the shadow, shifted by one pixel, from drawing past the box's edge.
    context.setClip(kTextBox);
    if (shadow) {
        // The shadow is drawn in a copy of the box moved one pixel right and one pixel down, under
        // the white text.
        Rect moved = kTextBox;
        context.setTextColor(colorRed);
        context.drawText(text, moved.offsetBy(1, 1), opaque, alignCenter);
    }
    context.setTextColor(colorWhite);
    context.drawText(text, kTextBox, opaque, alignCenter);
}

// With no hook, the value is printed with two decimals and rounded. For example, 12.345f is stored
// as slightly more than 12.345, so it prints as "12.35"; -3 prints as "-3.00".
TEST(ParamDisplay, ShowsTheValueWithTwoDecimalsWithoutAHook) {
    struct Case {
        float value;
        const char* text;
    };
    for (const Case c : {Case{0.5f, "0.50"}, Case{-3.0f, "-3.00"}, Case{12.345f, "12.35"}, Case{0.0f, "0.00"}}) {
        SCOPED_TRACE(c.text);
        // The box is wider than the other tests' boxes so that the longest text, "-3.00", fits
        // without clipping.
        const Rect wide{2, 2, 62, 18};
        CParamDisplay display(wide, nullptr, styleNoBorder);
        display.setValue(c.value);
        WindowScene actual(64, 20), expected(64, 20);
        display.paint(actual.context.get());
        // The expected image uses the defaults a plain display paints with: a black box, white
        // centred text and no opaque text background.
        expected.context->setBrushColor(colorBlack);
        expected.context->fillRectInterior(wide);
        expected.context->setClip(wide);
        expected.context->selectFont(kDefaultDisplayFontId);
        expected.context->setTextColor(colorWhite);
        expected.context->drawText(c.text, wide, false, alignCenter);
        EXPECT_TRUE(surfacesEqual(actual.window.surface(), expected.window.surface()));
    }
}

// Comparing against drawExpectedText checks both where the shadow goes and that it is drawn only
// with styleTextShadow.
TEST(ParamDisplay, DrawsAShadowOnePixelRightAndDownUnderTheText) {
    struct Case {
        const char* name;
        std::int32_t style;
        bool opaque;
    };
    const Case cases[] = {
        {"shadow", styleTextShadow | styleNoBorder, false},
        {"shadow, opaque text", styleTextShadow | styleNoBorder, true},
        {"no shadow", styleNoBorder, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CParamDisplay display(kTextBox, nullptr, c.style);
        display.setBoxColor({0, 15, 67, 255});
        display.setValue(1.0f);
        // setTextTransparent takes the opposite of the opaque flag.
        display.setTextTransparent(!c.opaque);
        // The hook ignores the value, so every case draws the same "47%".
        display.setValueToTextHook([](float, char* text) { std::strcpy(text, "47%"); });
        WindowScene actual(42, 20), expected(42, 20);
        display.paint(actual.context.get());
        drawExpectedText(*expected.context, "47%", {0, 15, 67, 255}, (c.style & styleTextShadow) != 0, c.opaque);
        EXPECT_TRUE(surfacesEqual(actual.window.surface(), expected.window.surface()));
    }
}

TEST(ParamDisplay, TheSecondValueHookWinsAndGetsTheUserData) {
    // The variable is static so that the captureless lambda below can refer to it without
    // capturing anything.
    static int userData = 7;
    CParamDisplay display({2, 2, 12, 8}, nullptr, 0);
    display.setValueToTextHook([](float, char* text) { std::strcpy(text, "1"); });
    display.setValueToTextHook2(
        [](float value, char* text, void* data) {
            // The second hook finds an empty buffer, so the first hook's "1" does not reach it.
            EXPECT_EQ(text[0], '\0');
            EXPECT_EQ(value, 0.25f);
            EXPECT_EQ(data, &userData);
            std::strcpy(text, "2");
        },
        &userData);
    display.setValue(0.25f);
    WindowScene withBoth(15, 11);
    display.paint(withBoth.context.get());
    EXPECT_EQ(display.getHookUserData(), &userData);

    // The reference display draws "2" with a single hook. Its pixels match only if the display
    // with both hooks showed the second hook's text.
    CParamDisplay second({2, 2, 12, 8}, nullptr, 0);
    second.setValueToTextHook([](float, char* text) { std::strcpy(text, "2"); });
    WindowScene withOne(15, 11);
    second.paint(withOne.context.get());
    EXPECT_TRUE(surfacesEqual(withBoth.window.surface(), withOne.window.surface()));
}

TEST(ParamDisplay, AHookThatFillsTheWholeBufferStillEndsInATerminatedText) {
    CParamDisplay display({2, 2, 12, 8}, nullptr, 0);
    // The hook writes kDisplayTextSize bytes with no terminator, so the display itself must end
    // the text before drawing it.
    display.setValueToTextHook([](float, char* text) { std::memset(text, '8', kDisplayTextSize); });
    WindowScene scene(15, 11);
    display.paint(scene.context.get());  // the sanitizer would see a read past the buffer
    EXPECT_FALSE(display.needsRedraw());
}

TEST(ParamDisplay, NoPaintStartsCleanAndDrawsNothing) {
    CParamDisplay display({2, 2, 12, 8}, nullptr, styleNoPaint);
    // A styleNoPaint display starts with no redraw request, while an ordinary display starts with
    // one.
    EXPECT_FALSE(display.needsRedraw());
    WindowScene scene(15, 11);
    display.paint(scene.context.get());
    EXPECT_TRUE(scene.looks(std::vector<std::string>(11, "...............")));
    CParamDisplay painted({2, 2, 12, 8}, nullptr, 0);
    EXPECT_TRUE(painted.needsRedraw());
}

TEST(ParamDisplay, SettersAskForARedrawOnlyWhenTheSettingChanges) {
    struct Case {
        const char* name;
        std::function<void(CParamDisplay&)> same, different;
    };
    // Each "same" setter passes the constructor's default, so it must not ask for a redraw. Each
    // "different" setter changes one thing: the text colour only its alpha (254) and the box
    // colour only its blue channel (1). This shows that the comparison covers every channel.
    const Case cases[] = {
        {"font", [](CParamDisplay& d) { d.setFontId(3); }, [](CParamDisplay& d) { d.setFontId(4); }},
        {"text colour", [](CParamDisplay& d) { d.setValueTextColor(colorWhite); },
         [](CParamDisplay& d) { d.setValueTextColor({255, 255, 255, 254}); }},
        {"box colour", [](CParamDisplay& d) { d.setBoxColor(colorBlack); },
         [](CParamDisplay& d) { d.setBoxColor({0, 0, 1, 255}); }},
        {"border colour", [](CParamDisplay& d) { d.setBorderColor(colorBlack); },
         [](CParamDisplay& d) { d.setBorderColor(colorRed); }},
        {"shade colour", [](CParamDisplay& d) { d.setShadeColor(colorRed); },
         [](CParamDisplay& d) { d.setShadeColor(colorGreen); }},
        {"alignment", [](CParamDisplay& d) { d.setHorizontalAlign(alignCenter); },
         [](CParamDisplay& d) { d.setHorizontalAlign(alignRight); }},
        {"style", [](CParamDisplay& d) { d.setDisplayStyle(0); },
         [](CParamDisplay& d) { d.setDisplayStyle(styleTextShadow); }},
        {"font style", [](CParamDisplay& d) { d.setFontStyle(0); },
         [](CParamDisplay& d) { d.setFontStyle(styleBold); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CParamDisplay display({2, 2, 12, 8}, nullptr, 0);
        // This clears the redraw request a new painting display starts with, so only the setters
        // can raise it again.
        display.setNeedsRedraw(false);
        c.same(display);
        EXPECT_FALSE(display.needsRedraw());
        c.different(display);
        EXPECT_TRUE(display.needsRedraw());
    }
    // Hooks and text transparency change nothing until the next draw.
    CParamDisplay display({2, 2, 12, 8}, nullptr, 0);
    display.setNeedsRedraw(false);
    // False differs from the default of true, yet it still leaves the redraw request clear.
    display.setTextTransparent(false);
    display.setValueToTextHook([](float, char*) {});
    display.setValueToTextHook2([](float, char*, void*) {}, nullptr);
    display.setTextToValueHook([](const char*, float&, void*) { return false; });
    EXPECT_FALSE(display.needsRedraw());
}

// The font id defaults to 3 and the shade colour to red. isOfKind accepts the class's own name and
// the names of its bases, compares case-sensitively, and rejects an unrelated class.
TEST(ParamDisplay, StartsWithItsDefaultsAndAnswersToItsNames) {
    CParamDisplay display({2, 2, 12, 8}, nullptr, styleTextShadow);
    EXPECT_EQ(display.getListener(), nullptr);
    EXPECT_EQ(display.getTag(), 0);
    EXPECT_EQ(display.getHorizontalAlign(), alignCenter);
    EXPECT_EQ(display.getDisplayStyle(), styleTextShadow);
    EXPECT_EQ(display.getFontId(), 3);
    EXPECT_EQ(display.getFontStyle(), 0);
    EXPECT_EQ(display.getValueTextColor(), colorWhite);
    EXPECT_EQ(display.getBoxColor(), colorBlack);
    EXPECT_EQ(display.getBorderColor(), colorBlack);
    EXPECT_EQ(display.getShadeColor(), colorRed);
    EXPECT_TRUE(display.getTextTransparent());
    EXPECT_EQ(display.getTextToValueHook(), nullptr);
    EXPECT_TRUE(display.isOfKind("CParamDisplay"));
    EXPECT_TRUE(display.isOfKind("CControl"));
    EXPECT_TRUE(display.isOfKind("CView"));
    EXPECT_FALSE(display.isOfKind("CTextEdit"));
    EXPECT_FALSE(display.isOfKind("cparamdisplay"));
}

using ParamDisplayInFrame = ControlScreen;

// After the first paint and an idle, the display is clean. A new value marks the frame for a
// redraw, and the next idle repaints the display. A tap leaves the value at 0.75 and logs nothing.
TEST_F(ParamDisplayInFrame, IsRepaintedWhenItsValueChangesAndIgnoresClicks) {
    auto* display = add(new CParamDisplay({20, 20, 80, 40}, nullptr, 0));
    display->setValue(0.5f);
    paintFrame();
    frame->onIdle();
    EXPECT_FALSE(display->needsRedraw());
    display->setValue(0.75f);
    EXPECT_TRUE(frame->needsRedraw());
    frame->onIdle();
    EXPECT_FALSE(display->needsRedraw());
    platform::headless::InputScript input = platform::headless::script();
    tap(input, at(30, 30));
    play();
    EXPECT_EQ(display->getValue(), 0.75f);
    EXPECT_TRUE(log.empty());
}

}  // namespace
