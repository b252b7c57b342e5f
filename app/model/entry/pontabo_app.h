#pragma once

// PontaboApp: the application's top level.

class PontaboApp {
 public:
  static int main(int argc, char** argv);
};
