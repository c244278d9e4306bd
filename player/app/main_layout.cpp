#include "player/app/main_layout.h"

#include <algorithm>

MainLayout ComputeMainLayout(const MainLayoutInput& in) {
  MainLayout out;
  const int W = in.clientWidth;
  const int Hc = in.clientHeight;
  const int H = in.fieldHeight;
  const int C = std::max(13, in.captionHeight);
  // The template's buttons grow with the text size; they stay no wider than
  // lets a group's eleven slots fit the width, take no more than a third of
  // the height in two rows, and are never smaller than their pictures.
  const int fitting = (W - 5) / 11 - 5;
  int S = std::min(in.buttonSide, fitting);
  if (24 * S + 130 > W) S = std::min(S, (Hc / 3 - 5) / 2 - 5);
  S = std::max(in.smallestButton, S);
  out.buttonSide = S;
  if (!in.hideButtons) {
    out.buttonRows = 24 * S + 130 > W ? 2 : 1;
    for (int k = 0; k < 11; ++k) {
      out.slots[k] = {5 + k * (S + 5), 5, S, S};
      out.slots[11 + k] = out.buttonRows == 1 ? LayoutRect{5 + (12 + k) * (S + 5), 5, S, S}
                                              : LayoutRect{5 + k * (S + 5), S + 10, S, S};
    }
  }
  // The caption row, and the controls under it from the caption's text down.
  const int Y = out.buttonRows == 0 ? 5 : out.buttonRows == 1 ? S + 10 : 2 * S + 15;
  const int top = Y + C + 2;
  int bottom = Hc - 15;
  if (!in.hideCurrentText) {
    out.field = {5, Hc - H - 5, W - 10, H};
    out.fieldCaption = {5, out.field.y - 2 - C, W - 10, C};
    bottom = out.fieldCaption.y;
  }
  const int Ht = std::max(0, bottom - top);
  if (in.treeShown) {
    const int T = (W - 10) / 3;
    out.treeCaption = {5, Y, T - 1, C};
    out.tree = {5, top, T - 1, Ht};
    out.viewCaption = {5 + T, Y, 2 * T, C};
    out.view = {5 + T, top, 2 * T, Ht};
  } else {
    out.viewCaption = {5, Y, W - 10, C};
    out.view = {5, top, W - 10, Ht};
  }
  out.player = {10, Y + 5, 5, 5};
  return out;
}
