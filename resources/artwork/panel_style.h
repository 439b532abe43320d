// The look shared by the panel's bitmaps: colours and faces. Bitmaps that sit on one
// another agree on these (a button's corners are drawn over the slot colour the
// background puts under it).
#pragma once

#include "canvas.h"

namespace orbitone::artwork {

// The value boxes' colour (the text controls fill and frame themselves with it too).
inline constexpr Rgb kNavy{0, 15, 67};

// The dark recess the background draws under every button and slider handle.
inline constexpr Rgb kSlot{36, 38, 43};
inline constexpr Rgb kSlotGroove{17, 18, 21};

// Engraved lines and captions on the brushed panel.
inline constexpr Rgb kEngraveDark{72, 75, 82};
inline constexpr Rgb kEngraveLight{232, 234, 238};
inline constexpr Rgb kCaption{34, 36, 42};

// Lit elements: knob rings and switched-on buttons.
inline constexpr Rgb kLitDeep{240, 150, 20};
inline constexpr Rgb kLit{255, 196, 48};
inline constexpr Rgb kLitHot{255, 236, 150};

// Dark (switched-off) buttons.
inline constexpr Rgb kButtonTop{92, 95, 102};
inline constexpr Rgb kButtonBottom{58, 60, 66};
inline constexpr Rgb kButtonSymbol{196, 199, 206};
inline constexpr Rgb kLitSymbol{74, 44, 0};

// Faces: Liberation Sans answers for Arial (its narrow cut fits captions under the
// knobs), URW Gothic gives the product name its shape.
inline constexpr TextStyle kGroupCaption{"Liberation Sans", 11, true, 1.0};
inline constexpr TextStyle kControlCaption{"Liberation Sans Narrow", 10, true, 0.0};
inline constexpr TextStyle kScaleLabel{"Liberation Sans", 8, false, 0.0};
inline constexpr TextStyle kButtonCaption{"Liberation Sans", 9, true, 0.0};
inline constexpr TextStyle kTitle{"URW Gothic", 16, true, 2.0};

}  // namespace orbitone::artwork
