# quarn-studio: the browser's tests.
