// Placeholder: the installer flow lands here.
