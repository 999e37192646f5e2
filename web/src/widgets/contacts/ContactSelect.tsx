// The contact picker of every form that names a party: Persian-aware search
// over name, phone, ids, place and tags, names that begin with the query first.
import Select, { type SelectProps } from 'antd/es/select';
import { useMemo } from 'react';
import type { Contact } from '../../services/contacts';
import { contactOption, filterOption, filterSort, type ContactOption } from './contactSearch';

type Props = Omit<SelectProps<number, ContactOption>, 'options' | 'filterOption' | 'filterSort' | 'showSearch'> & {
  contacts?: readonly Contact[];
  /** Called with the text typed into the search box. */
  onSearchText?: (text: string) => void;
};

export function ContactSelect({ contacts = [], onSearchText, ...rest }: Props) {
  const options = useMemo(() => contacts.map(contactOption), [contacts]);
  return (
    <Select<number, ContactOption>
      {...rest}
      showSearch={{
        filterOption: (input, option) => filterOption(input, option),
        filterSort: (a, b, info) => filterSort(a, b, info?.searchValue ?? ''),
        onSearch: onSearchText,
      }}
      options={options}
      listItemHeight={44}
      listHeight={320}
      optionRender={(o) => {
        const second = [o.data.phone, o.data.place].filter(Boolean).join(' - ');
        return (
          <div className="contact-option">
            <div>{o.data.name}</div>
            {second ? <div style={{ fontSize: 12, opacity: 0.7 }}>{second}</div> : null}
          </div>
        );
      }}
    />
  );
}

export default ContactSelect;
