# The inputs that the importer checks (check_importers.sh, check_gnucash.sh)
# share, sourced by both: the example backup and the tricky fixture written
# into $work with their expected listings, and the fixture's main account
# (hex of its Windows-1252 name, and that name in UTF-8 for -u -a).
# Needs $build and $work.
example=$work/example
mkdir -p "$example"
"$build/examples/make_example_backup" "$example" "$example/expected.tsv"
example_expected=(--expected "$example/expected.tsv")
fixture=$work/fixture
mkdir -p "$fixture"
"$build/tests/make_importer_fixture" "$fixture"
fixture_expected=(--expected "$fixture/expected.tsv")
main_account=$(sed -n '1s/^account\t//p' "$fixture/expected.tsv")
main_name_utf8=$(perl -MEncode -e 'print encode("UTF-8", decode("cp1252", pack "H*", $ARGV[0]))' \
  "$main_account")
