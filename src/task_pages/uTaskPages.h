#pragma once

// Makes the task pages known to the main window: "Add a task..." opens the task dialog in create
// mode. The program block calls it before the main window is made; tests call it likewise.

void InstallTaskPages();
