#pragma once
// What a screen reader sees of the picture controls: a button named by its accessible name or
// else its tooltip that can be pressed, a latching button with its latched state, a slider with
// its value and range, a skinned message box as an alert. The controls install the factory
// themselves when the first one is made.
namespace zanto::ui {

void InstallSkinAccessibility();

}  // namespace zanto::ui
