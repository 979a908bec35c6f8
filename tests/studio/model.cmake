# quarn-studio: the model's tests.
quarn_add_unit_tests(quarn_studio_model_tests quarn_studio_model model_test.cpp fixes_test.cpp)
if(TARGET quarn_studio_model_tests)
  target_compile_definitions(quarn_studio_model_tests PRIVATE QUARN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endif()
