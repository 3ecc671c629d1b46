/*
 * Keeps the installed tag handler as an unowned pointer, null at first, so the installer must keep
 * it alive until replaced.
 */
#include "widgets/text/rich/rich_text_tag_handler.h"

namespace tsr {
namespace {

RichTextTagHandler* g_handler = nullptr;

}  // namespace

RichTextTagHandler* SetRichTextTagHandler(RichTextTagHandler* handler) {
  RichTextTagHandler* previous = g_handler;
  g_handler = handler;
  return previous;
}

RichTextTagHandler* GetRichTextTagHandler() {
  return g_handler;
}

}  // namespace tsr
