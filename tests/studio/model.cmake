# quarn-studio: the model's tests.
