# quarn-studio: the server's tests.
