#include "icon_drawings.h"

#include <array>

namespace oskel {
namespace {

using E = std::string_view;

// All on a 24-unit grid, kept inside 2..22 so a width-2 stroke stays clear of
// the edge.
constexpr E kAppWindow[] = {R"(rect x="2.5" y="4.5" width="19" height="15" rx="2")",
                            R"(path d="M2.5 9h19")", R"(path d="M6 6.8h.5M9 6.8h.5")"};
constexpr E kArchive[] = {R"(rect x="3" y="4" width="18" height="4.5" rx="1")",
                          R"(path d="M5 8.5v9.5a2 2 0 0 0 2 2h10a2 2 0 0 0 2-2V8.5")",
                          R"(path d="M10 12.5h4")"};
constexpr E kArchiveRestore[] = {
    R"(rect x="3" y="4" width="18" height="4.5" rx="1")", R"(path d="M5 8.5v9.5a2 2 0 0 0 2 2h2")",
    R"(path d="M19 8.5v9.5a2 2 0 0 1-2 2h-2")", R"(path d="M12 20.5v-8M9 15.5l3-3 3 3")"};
constexpr E kArrowUpRight[] = {R"(path d="M6.5 17.5l11-11")", R"(path d="M8 6.5h9.5V16")"};
constexpr E kBell[] = {R"(path d="M6 16.5V11a6 6 0 0 1 12 0v5.5l1.5 1.5h-15z")",
                       R"(path d="M10 20.5a2.3 2.3 0 0 0 4 0")"};
constexpr E kCheck[] = {R"(path d="M4.5 12.5l5 5L19.5 7")"};
constexpr E kChevronDown[] = {R"(path d="M6 9.5l6 6 6-6")"};
constexpr E kChevronLeft[] = {R"(path d="M14.5 6l-6 6 6 6")"};
constexpr E kChevronRight[] = {R"(path d="M9.5 6l6 6-6 6")"};
constexpr E kChevronsUpDown[] = {R"(path d="M7.5 9.5L12 5l4.5 4.5")",
                                 R"(path d="M7.5 14.5L12 19l4.5-4.5")"};
constexpr E kCircle[] = {R"(circle cx="12" cy="12" r="9")"};
constexpr E kCircleCheck[] = {R"(circle cx="12" cy="12" r="9")",
                              R"(path d="M8 12.2l2.8 2.8L16 9.6")"};
constexpr E kCopy[] = {R"(rect x="8.5" y="8.5" width="12" height="12" rx="2")",
                       R"(path d="M15.5 8.5v-3a2 2 0 0 0-2-2h-8a2 2 0 0 0-2 2v8a2 2 0 0 0 2 2h3")"};
constexpr E kDownload[] = {R"(path d="M12 4v11M7.5 10.5L12 15l4.5-4.5")",
                           R"(path d="M4 16.5V18a2 2 0 0 0 2 2h12a2 2 0 0 0 2-2v-1.5")"};
constexpr E kEraser[] = {
    R"(path d="M7.5 20.5L3.6 16.6a1.6 1.6 0 0 1 0-2.2l9.8-9.8a1.6 1.6 0 0 1 2.2 0l4.8 4.8a1.6 1.6 0 0 1 0 2.2l-9.1 8.9z")",
    R"(path d="M8.5 9.5l7 7")", R"(path d="M11.3 20.5h9.2")"};
constexpr E kExternalLink[] = {
    R"(path d="M18 13.5V18a2 2 0 0 1-2 2H6a2 2 0 0 1-2-2V8a2 2 0 0 1 2-2h4.5")",
    R"(path d="M14 4h6v6")", R"(path d="M20 4l-9 9")"};
constexpr E kFile[] = {
    R"(path d="M13.5 3h-6A2.5 2.5 0 0 0 5 5.5v13A2.5 2.5 0 0 0 7.5 21h9a2.5 2.5 0 0 0 2.5-2.5v-10z")",
    R"(path d="M13.5 3v5.5H19")"};
constexpr E kFolder[] = {
    R"(path d="M3.5 7.5a2 2 0 0 1 2-2h4l2 2.5h7a2 2 0 0 1 2 2v7.5a2 2 0 0 1-2 2h-13a2 2 0 0 1-2-2z")"};
constexpr E kFolderOpen[] = {
    R"(path d="M4 18.5V7a1.5 1.5 0 0 1 1.5-1.5h4l2 2.5h6A1.5 1.5 0 0 1 19 9.5V11")",
    R"(path d="M4 18.5l2.6-6.4A1.5 1.5 0 0 1 8 11h12.2a1 1 0 0 1 .9 1.4l-2.4 5.6a1.5 1.5 0 0 1-1.4.9H4z")"};
constexpr E kGlobe[] = {
    R"(circle cx="12" cy="12" r="9")", R"(path d="M3 12h18")",
    R"(path d="M12 3c-2.5 2.5-3.8 5.5-3.8 9s1.3 6.5 3.8 9c2.5-2.5 3.8-5.5 3.8-9S14.5 5.5 12 3z")"};
constexpr E kHand[] = {
    R"(path d="M8 13.5V6a1.5 1.5 0 0 1 3 0v5")", R"(path d="M11 10.5V4.5a1.5 1.5 0 0 1 3 0v6")",
    R"(path d="M14 10.5V6a1.5 1.5 0 0 1 3 0v5.5")",
    R"(path d="M17 10a1.5 1.5 0 0 1 3 0v4a7 7 0 0 1-7 7h-1.2a6.5 6.5 0 0 1-5-2.4L4.3 15.9a1.6 1.6 0 0 1 2.4-2.1L8 15.2")"};
constexpr E kImageOff[] = {
    R"(path d="M3.5 3.5l17 17")", R"(path d="M20.5 16.5V6a2 2 0 0 0-2-2H8")",
    R"(path d="M4.3 4.6A2 2 0 0 0 3.5 6.2V18a2 2 0 0 0 2 2h12.3a2 2 0 0 0 1.4-.6")",
    R"(path d="M3.5 16l4.5-4.5 3 3")", R"(path d="M14.5 11.5l1.5-1.5 4.5 4.5")"};
constexpr E kImagePlus[] = {
    R"(path d="M20.5 12.5v6a2 2 0 0 1-2 2h-13a2 2 0 0 1-2-2v-13a2 2 0 0 1 2-2h6.5")",
    R"(path d="M3.5 16.5l4.5-4.5 8 8")", R"(circle cx="9" cy="8.5" r="1.5")",
    R"(path d="M18 2.5v6M15 5.5h6")"};
constexpr E kKeyboard[] = {R"(rect x="2.5" y="6" width="19" height="12" rx="2")",
                           R"(path d="M6 10h.5M9.5 10h.5M13.5 10h.5M17.5 10h.5")",
                           R"(path d="M7.5 14.5h9")"};
constexpr E kLoaderCircle[] = {R"(path d="M20.5 12A8.5 8.5 0 1 1 12 3.5")"};
constexpr E kMic[] = {R"(rect x="9" y="3" width="6" height="11" rx="3")",
                      R"(path d="M5.5 11a6.5 6.5 0 0 0 13 0")", R"(path d="M12 17.5V21")"};
constexpr E kMinus[] = {R"(path d="M5 12h14")"};
constexpr E kMoon[] = {R"(path d="M20 14.5A8.5 8.5 0 1 1 9.5 4a6.8 6.8 0 0 0 10.5 10.5z")"};
constexpr E kMousePointer[] = {R"(path d="M4.5 4.5l5.8 15 2.3-6.6 6.6-2.3z")"};
constexpr E kPalette[] = {
    R"(path d="M12 3.5a8.5 8.5 0 0 0 0 17c1.2 0 2-.8 2-1.8 0-.5-.2-.9-.5-1.3s-.5-.8-.5-1.3c0-1 .8-1.6 1.8-1.6H17a3.5 3.5 0 0 0 3.5-3.5c0-4.2-3.8-7.5-8.5-7.5z")",
    R"(circle cx="7.8" cy="11" r=".8")", R"(circle cx="10.5" cy="7.3" r=".8")",
    R"(circle cx="15" cy="8" r=".8")"};
constexpr E kPanelLeft[] = {R"(rect x="3" y="3.5" width="18" height="17" rx="2")",
                            R"(path d="M9.5 3.5v17")"};
constexpr E kPause[] = {R"(rect x="6.5" y="5" width="3.5" height="14" rx="1")",
                        R"(rect x="14" y="5" width="3.5" height="14" rx="1")"};
constexpr E kPenLine[] = {R"(path d="M15.2 4.2a2.3 2.3 0 0 1 3.3 3.3L8.3 17.7 4 19l1.3-4.3z")",
                          R"(path d="M12.5 21h8")"};
constexpr E kPencil[] = {R"(path d="M16.5 3.8a2.4 2.4 0 0 1 3.4 3.4L8.5 18.6 4 20l1.4-4.5z")",
                         R"(path d="M14.5 5.8l3.4 3.4")"};
constexpr E kPin[] = {R"(path d="M8.5 3.5h7")", R"(path d="M10 3.5v5.2L7 12v2h10v-2l-3-3.3V3.5")",
                      R"(path d="M12 14v6.5")"};
constexpr E kPinOff[] = {R"(path d="M8.5 3.5h7")", R"(path d="M14 8.7V3.5M10 3.5v2")",
                         R"(path d="M10 9.5L7 12v2h7.5")", R"(path d="M12 14v6.5")",
                         R"(path d="M3.5 3.5l17 17")"};
constexpr E kPlay[] = {
    R"(path d="M7.5 5.2v13.6a.8.8 0 0 0 1.2.7l10.8-6.8a.8.8 0 0 0 0-1.4L8.7 4.5a.8.8 0 0 0-1.2.7z")"};
constexpr E kPlus[] = {R"(path d="M12 5v14M5 12h14")"};
constexpr E kRedo[] = {R"(path d="M15 14.5l4.5-4.5L15 5.5")",
                       R"(path d="M19.5 10H9a4.5 4.5 0 0 0 0 9h3")"};
constexpr E kRotateCcw[] = {R"(path d="M4 12a8 8 0 1 0 2.4-5.7L4 8.7")",
                            R"(path d="M4 4v4.7h4.7")"};
constexpr E kSearch[] = {R"(circle cx="10.5" cy="10.5" r="6.5")", R"(path d="M15.3 15.3L20 20")"};
constexpr E kSend[] = {R"(path d="M20.5 3.5L3.5 10.5l7 3 3 7z")", R"(path d="M20.5 3.5l-10 10")"};
constexpr E kSettings[] = {
    R"(path d="M9.74 5.17L10.09 2.59 13.91 2.59 14.26 5.17 15.23 5.57 17.3 4 20 6.7 18.43 8.77 18.83 9.74 21.41 10.09 21.41 13.91 18.83 14.26 18.43 15.23 20 17.3 17.3 20 15.23 18.43 14.26 18.83 13.91 21.41 10.09 21.41 9.74 18.83 8.77 18.43 6.7 20 4 17.3 5.57 15.23 5.17 14.26 2.59 13.91 2.59 10.09 5.17 9.74 5.57 8.77 4 6.7 6.7 4 8.77 5.57z")",
    R"(circle cx="12" cy="12" r="3")"};
constexpr E kShield[] = {
    R"(path d="M12 3l7.5 3v5.5c0 4.5-3.2 7.8-7.5 9.5-4.3-1.7-7.5-5-7.5-9.5V6z")"};
constexpr E kSlidersHorizontal[] = {
    R"(path d="M3.5 7h9M16.5 7h4")", R"(path d="M3.5 17h4M11.5 17h9")",
    R"(circle cx="14.5" cy="7" r="2")", R"(circle cx="9.5" cy="17" r="2")"};
constexpr E kSquare[] = {R"(rect x="4" y="4" width="16" height="16" rx="2.5")"};
constexpr E kSun[] = {
    R"(circle cx="12" cy="12" r="4")", R"(path d="M12 2.5v2M12 19.5v2M2.5 12h2M19.5 12h2")",
    R"(path d="M5.3 5.3l1.4 1.4M17.3 17.3l1.4 1.4M5.3 18.7l1.4-1.4M17.3 6.7l1.4-1.4")"};
constexpr E kTrash[] = {R"(path d="M4 6.5h16")",
                        R"(path d="M9 6.5V5a1.5 1.5 0 0 1 1.5-1.5h3A1.5 1.5 0 0 1 15 5v1.5")",
                        R"(path d="M6 6.5l.9 12.2a2 2 0 0 0 2 1.8h6.2a2 2 0 0 0 2-1.8L18 6.5")",
                        R"(path d="M10 10.5v6M14 10.5v6")"};
constexpr E kType[] = {R"(path d="M5 7.5V5h14v2.5")", R"(path d="M12 5v14M9 19h6")"};
constexpr E kUndo[] = {R"(path d="M9 14.5L4.5 10 9 5.5")",
                       R"(path d="M4.5 10H15a4.5 4.5 0 0 1 0 9h-3")"};
constexpr E kX[] = {R"(path d="M6.5 6.5l11 11M17.5 6.5l-11 11")"};
constexpr E kZoomIn[] = {R"(circle cx="10.5" cy="10.5" r="6.5")", R"(path d="M15.3 15.3L20 20")",
                         R"(path d="M10.5 8v5M8 10.5h5")"};
constexpr E kZoomOut[] = {R"(circle cx="10.5" cy="10.5" r="6.5")", R"(path d="M15.3 15.3L20 20")",
                          R"(path d="M8 10.5h5")"};

// In name order.
constexpr IconDrawing kDrawings[] = {
    {"lucide-app-window", kAppWindow},
    {"lucide-archive", kArchive},
    {"lucide-archive-restore", kArchiveRestore},
    {"lucide-arrow-up-right", kArrowUpRight},
    {"lucide-bell", kBell},
    {"lucide-check", kCheck},
    {"lucide-chevron-down", kChevronDown},
    {"lucide-chevron-left", kChevronLeft},
    {"lucide-chevron-right", kChevronRight},
    {"lucide-chevrons-up-down", kChevronsUpDown},
    {"lucide-circle", kCircle},
    {"lucide-circle-check", kCircleCheck},
    {"lucide-copy", kCopy},
    {"lucide-download", kDownload},
    {"lucide-eraser", kEraser},
    {"lucide-external-link", kExternalLink},
    {"lucide-file", kFile},
    {"lucide-folder", kFolder},
    {"lucide-folder-open", kFolderOpen},
    {"lucide-globe", kGlobe},
    {"lucide-hand", kHand},
    {"lucide-image-off", kImageOff},
    {"lucide-image-plus", kImagePlus},
    {"lucide-keyboard", kKeyboard},
    {"lucide-loader-circle", kLoaderCircle},
    {"lucide-mic", kMic},
    {"lucide-minus", kMinus},
    {"lucide-moon", kMoon},
    {"lucide-mouse-pointer-2", kMousePointer},
    {"lucide-palette", kPalette},
    {"lucide-panel-left", kPanelLeft},
    {"lucide-pause", kPause},
    {"lucide-pen-line", kPenLine},
    {"lucide-pencil", kPencil},
    {"lucide-pin", kPin},
    {"lucide-pin-off", kPinOff},
    {"lucide-play", kPlay},
    {"lucide-plus", kPlus},
    {"lucide-redo-2", kRedo},
    {"lucide-rotate-ccw", kRotateCcw},
    {"lucide-search", kSearch},
    {"lucide-send", kSend},
    {"lucide-settings", kSettings},
    {"lucide-shield", kShield},
    {"lucide-sliders-horizontal", kSlidersHorizontal},
    {"lucide-square", kSquare},
    {"lucide-sun", kSun},
    {"lucide-trash-2", kTrash},
    {"lucide-type", kType},
    {"lucide-undo-2", kUndo},
    {"lucide-x", kX},
    {"lucide-zoom-in", kZoomIn},
    {"lucide-zoom-out", kZoomOut},
};

}  // namespace

std::span<const IconDrawing> icon_drawings() {
  return kDrawings;
}

}  // namespace oskel
