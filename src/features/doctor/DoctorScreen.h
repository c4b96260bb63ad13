#pragma once

class QWidget;

namespace kelvo {

class AppState;

namespace DoctorScreen {

// The Doctor screen around a fresh DoctorViewModel; built for every visit of the doctor tab.
QWidget *build(AppState &state, QWidget *parent = nullptr);

} // namespace DoctorScreen
} // namespace kelvo
