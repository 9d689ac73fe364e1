"""python3 -m kvo: the command kvo (see kvo.cli)."""

import sys

from .cli import main

sys.exit(main())
