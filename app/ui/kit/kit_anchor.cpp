namespace pontabo::ui { int kitAnchor() { return 0; } }  // namespace pontabo::ui
