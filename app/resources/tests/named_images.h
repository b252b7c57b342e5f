#pragma once

// Every image the window asks for by name, with the size in points it is drawn at.

#include <QSize>
#include <array>

namespace pontabo::resources::test {

struct NamedImage {
  const char* name;
  QSize size;
};

inline constexpr std::array kNamedImages{
    // Title bar and device list
    NamedImage{"downArrow", {12, 6}},
    NamedImage{"downArrow_white", {12, 6}},
    NamedImage{"warning", {18, 18}},
    NamedImage{"on", {45, 24}},
    NamedImage{"off", {45, 24}},
    // Help pages and their page buttons
    NamedImage{"fileBackImageA", {615, 260}},
    NamedImage{"fileBackImageB", {153, 246}},
    NamedImage{"urlBackImage", {181, 260}},
    NamedImage{"webBackImageA", {153, 233}},
    NamedImage{"webBackImageB", {411, 260}},
    NamedImage{"page1", {32, 32}},
    NamedImage{"page1_highlight", {32, 32}},
    NamedImage{"page2", {32, 32}},
    NamedImage{"page2_highlight", {32, 32}},
    // Resource row: thumbnails and buttons
    NamedImage{"defaultVideo", {90, 56}},
    NamedImage{"defaultFolder", {90, 56}},
    NamedImage{"defaultUrlVideo", {90, 56}},
    NamedImage{"defaultSMB", {90, 56}},
    NamedImage{"defaultWebDAV", {90, 56}},
    NamedImage{"defaultWebDAVS", {90, 56}},
    NamedImage{"defaultFTP", {90, 56}},
    NamedImage{"defaultSFTP", {90, 56}},
    NamedImage{"bluray", {90, 56}},
    NamedImage{"subtitle", {90, 56}},
    NamedImage{"refresh", {24, 24}},
    NamedImage{"refresh-h", {24, 24}},
    NamedImage{"openPath", {24, 24}},
    NamedImage{"open-h", {24, 24}},
    NamedImage{"edit", {24, 24}},
    NamedImage{"edit-h", {24, 24}},
    NamedImage{"delete", {24, 24}},
    NamedImage{"delete-h", {24, 24}},
    // Help button
    NamedImage{"help", {20, 20}},
    NamedImage{"help_highlight", {20, 20}},
    // Tick boxes of the server dialogs and the settings cells
    NamedImage{"tick", {14, 14}},
    NamedImage{"notick", {14, 14}},
    // Settings sheet
    NamedImage{"setting", {16, 16}},
    NamedImage{"setting_highlight", {16, 16}},
    NamedImage{"grayClose", {12, 12}},
    NamedImage{"logo", {66, 66}},
    NamedImage{"EditTick", {24, 24}},
    NamedImage{"EditTick_hightlight", {24, 24}},
    NamedImage{"EditCross", {24, 24}},
    NamedImage{"EditCross_highlight", {24, 24}},
    NamedImage{"eyeopen", {16, 16}},
    NamedImage{"eyeslash", {16, 16}},
};

// Each image that the pointer switches to, beside the one it replaces.
struct HoverPair {
  const char* normal;
  const char* highlighted;
};

inline constexpr std::array kHoverPairs{
    HoverPair{"downArrow", "downArrow_white"},
    HoverPair{"page1", "page1_highlight"},
    HoverPair{"page2", "page2_highlight"},
    HoverPair{"refresh", "refresh-h"},
    HoverPair{"openPath", "open-h"},
    HoverPair{"edit", "edit-h"},
    HoverPair{"delete", "delete-h"},
    HoverPair{"help", "help_highlight"},
    HoverPair{"setting", "setting_highlight"},
    HoverPair{"EditTick", "EditTick_hightlight"},
    HoverPair{"EditCross", "EditCross_highlight"},
};

}  // namespace pontabo::resources::test
