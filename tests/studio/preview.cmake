# quarn-studio: the preview's tests.
